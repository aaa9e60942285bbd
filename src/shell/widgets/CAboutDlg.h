#pragma once

#include "shell/widgets/CStaticLink.h"

#include <QDialog>

// "Brevomatrix - Info": the version and the two addresses, both clickable.
class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CAboutDlg(CStaticLink::Apri apri = {}, QWidget* parent = nullptr);

    static QString homePage();
    static QString email();

    CStaticLink* linkSito() const { return m_sito; }
    CStaticLink* linkEmail() const { return m_email; }

private:
    CStaticLink* m_sito;
    CStaticLink* m_email;
};
