#include "shell/widgets/HelpDialog.h"

#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

QUrl HelpDialog::indirizzo(const QLocale& lingua)
{
    if (lingua.language() != QLocale::Italian && lingua.language() != QLocale::C) {
        const QString codice = QLocale::languageToCode(lingua.language());
        const QString tradotta = QStringLiteral(":/guida/%1/index.html").arg(codice);
        if (QFile::exists(tradotta))
            return QUrl(QStringLiteral("qrc") + tradotta);
    }
    return QUrl(kIndirizzo);
}

HelpDialog::HelpDialog(QWidget* parent) : QDialog(parent, Qt::Window)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    m_browser = new QTextBrowser(this);
    // Addresses outside the help go to the desktop's browser; the help's own pages stay here.
    m_browser->setOpenExternalLinks(true);
    m_browser->setSource(indirizzo());
    l->addWidget(m_browser);
    // The window is named as its page, so it speaks the help's language, which is the interface's.
    const QString titolo = m_browser->documentTitle();
    setWindowTitle(titolo.isEmpty() ? tr("Guida di Brevomatrix") : titolo);
    resize(640, 560);
}
