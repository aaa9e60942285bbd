/*
 * Moves the delivery settings between the page's public fields and its form. toControls() fills
 * the widgets from the fields, and fromControls() checks the timeout and then writes everything
 * back, or nothing at all.
 */
#include "shell/widgets/CConfigConnessioneDlg.h"

#include "ui_CConfigConnessioneDlg.h"

#include "records/Prompter.h"

#include <QCheckBox>
#include <QLineEdit>

CConfigConnessioneDlg::CConfigConnessioneDlg(Prompter& prompter, QWidget* parent)
    : SheetPage(prompter, parent), m_ui(std::make_unique<Ui::CConfigConnessioneDlg>())
{
    m_ui->setupUi(this);
    m_orario = m_ui->SpedisciSecondoOrario;
    m_disconnetti = m_ui->DisconnettiAuto;
    m_timeout = m_ui->timeout;
    // Ten digits are enough for the largest 32-bit value, 4294967295.
    m_timeout->setMaximumWidth(m_timeout->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
    m_noFinestre = m_ui->NoFinestreErrore;
    m_debug = m_ui->ModalitaDebug;
    m_appena = m_ui->InviaAppenaConnesso;

    // clicked comes only from the user, not from setChecked(), so toControls() sets the field's
    // enabled state itself.
    connect(m_disconnetti, &QCheckBox::clicked, this,
            [this] { m_timeout->setEnabled(m_disconnetti->isChecked()); });
}

CConfigConnessioneDlg::~CConfigConnessioneDlg() = default;

void CConfigConnessioneDlg::toControls()
{
    m_orario->setChecked(SpedisciSecondoOrario);
    m_disconnetti->setChecked(DisconnettiAuto);
    m_noFinestre->setChecked(NoFinestreErrore);
    m_debug->setChecked(ModalitaDebug);
    m_appena->setChecked(InviaAppenaConnesso);
    m_timeout->setText(QString::number(timeout));
    m_timeout->setEnabled(DisconnettiAuto);
}

bool CConfigConnessioneDlg::fromControls()
{
    const QString t = m_timeout->text().trimmed();
    // The first character must be a digit, which refuses "+600", a form toUInt() would take.
    // toUInt() then refuses trailing letters and anything above 4294967295; "0" passes.
    bool ok = !t.isEmpty() && t.front().isDigit();
    const uint v = ok ? t.toUInt(&ok) : 0;
    if (!ok) {
        m_prompter.ask(tr("Digitare un numero intero positivo."), kAppTitle, Prompter::Icon::Warning,
                       Prompter::Buttons::Ok);
        m_timeout->setFocus();
        m_timeout->selectAll();
        return false;
    }
    // Reached only with a valid number, so a refusal leaves all the fields as they were.
    SpedisciSecondoOrario = m_orario->isChecked();
    DisconnettiAuto = m_disconnetti->isChecked();
    NoFinestreErrore = m_noFinestre->isChecked();
    ModalitaDebug = m_debug->isChecked();
    InviaAppenaConnesso = m_appena->isChecked();
    timeout = v;
    return true;
}
