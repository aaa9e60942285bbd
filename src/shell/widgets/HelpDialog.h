#pragma once

#include <QDialog>
#include <QLocale>
#include <QUrl>

class QTextBrowser;

// The help: our own pages, in the resources, in a browser window beside the main window.
class HelpDialog : public QDialog
{
    Q_OBJECT
public:
    // The Italian help; the others sit beside it, one folder per language (qrc:/guida/en/index.html).
    static inline const QString kIndirizzo = QStringLiteral("qrc:/guida/index.html");

    // The page of the interface's language (the default locale, which language::installa sets), or
    // the Italian one when the program has no help in that language.
    static QUrl indirizzo(const QLocale& lingua = QLocale());

    explicit HelpDialog(QWidget* parent = nullptr);
    QTextBrowser* browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
};
