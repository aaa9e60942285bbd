#pragma once

#include <QDialog>

// The little box that tells how Zelvabar came about.
class CStripInfoDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CStripInfoDlg(QWidget* parent = nullptr);
};
