#pragma once

#include <QDialog>

class QTextBrowser;

// The help: our own pages, in the resources, in a browser window beside the main window.
class CGuidaDlg : public QDialog
{
    Q_OBJECT
public:
    static inline const QString kIndirizzo = QStringLiteral("qrc:/guida/index.html");

    explicit CGuidaDlg(QWidget* parent = nullptr);
    QTextBrowser* browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
};
