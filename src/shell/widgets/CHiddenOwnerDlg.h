#pragma once

#include <QDialog>

// The invisible owner of the main window: a tool window that never has a taskbar button, created
// and hidden at once. The desktop bar takes it as its parent.
class CHiddenOwnerDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CHiddenOwnerDlg(QWidget* parent = nullptr);
};
