/*
 * Declares the information box, which hands out its two links and takes the function that opens
 * them.
 */
#pragma once

#include "shell/widgets/CStaticLink.h"

#include <QDialog>

#include <memory>

namespace Ui {
class CAboutDlg;
}

// "Brevomatrix - Info": the version and the two addresses, both clickable.
class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CAboutDlg(CStaticLink::Apri apri = {}, QWidget* parent = nullptr);
    // Defined in the .cpp, where Ui::CAboutDlg is complete, as unique_ptr needs to delete it.
    ~CAboutDlg() override;

    static QString homePage();
    static QString email();

    CStaticLink* linkSito() const { return m_sito; }
    CStaticLink* linkEmail() const { return m_email; }

private:
    std::unique_ptr<Ui::CAboutDlg> m_ui;
    CStaticLink* m_sito;
    CStaticLink* m_email;
};
