/*
 * A small dialog with the tool window type and the program's icon.
 */
#include "shell/widgets/CHiddenOwnerDlg.h"

#include <QIcon>

CHiddenOwnerDlg::CHiddenOwnerDlg(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setWindowIcon(QIcon(QStringLiteral(":/icone/brevomatrix.png")));
    resize(280, 175);
}
