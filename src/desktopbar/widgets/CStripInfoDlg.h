#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class CStripInfoDlg;
}

// The little box that tells how Zelvabar came about.
class CStripInfoDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CStripInfoDlg(QWidget* parent = nullptr);
    ~CStripInfoDlg() override;

private:
    std::unique_ptr<Ui::CStripInfoDlg> m_ui;
};
