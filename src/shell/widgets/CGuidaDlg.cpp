#include "shell/widgets/CGuidaDlg.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

CGuidaDlg::CGuidaDlg(QWidget* parent) : QDialog(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Guida di Brevomatrix"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    m_browser = new QTextBrowser(this);
    // Addresses outside the help go to the desktop's browser; the help's own pages stay here.
    m_browser->setOpenExternalLinks(true);
    m_browser->setSource(QUrl(kIndirizzo));
    l->addWidget(m_browser);
    resize(640, 560);
}
