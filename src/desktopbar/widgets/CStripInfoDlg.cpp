#include "desktopbar/widgets/CStripInfoDlg.h"

#include "ui_CStripInfoDlg.h"

#include <QDialogButtonBox>
#include <QPushButton>

CStripInfoDlg::CStripInfoDlg(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CStripInfoDlg>())
{
    m_ui->setupUi(this);
    // Our own text: Qt's would take its translation.
    m_ui->bottoni->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    connect(m_ui->bottoni, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Wide enough for the paragraphs to read as paragraphs, not as a column of words.
    setMinimumWidth(fontMetrics().averageCharWidth() * 48);
}

CStripInfoDlg::~CStripInfoDlg() = default;
