/*
 * Keeps a slider and a text field on the same message length. Moving the slider writes the field
 * and lunghezza, while typing moves only the slider, so fromControls() has to read the typed
 * number.
 */
#include "shell/widgets/CConfigProviderDlg.h"

#include "ui_CConfigProviderDlg.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>

CConfigProviderDlg::CConfigProviderDlg(Prompter& prompter, QWidget* parent)
    : SheetPage(prompter, parent), m_ui(std::make_unique<Ui::CConfigProviderDlg>())
{
    m_ui->setupUi(this);
    m_cursore = m_ui->cursore;
    m_cursore->setRange(kMinimo, kMassimo);
    m_campo = m_ui->lunghezza;
    m_campo->setMaximumWidth(m_campo->fontMetrics().horizontalAdvance(QStringLiteral("00000000")));

    connect(m_cursore, &QSlider::valueChanged, this, [this](int v) {
        lunghezza = quint32(v);
        m_campo->setText(QString::number(v));
    });
    connect(m_campo, &QLineEdit::textChanged, this, [this](const QString& t) {
        bool ok = false;
        const uint v = t.toUInt(&ok);
        // While "160" is typed, "1" is below the minimum and leaves the slider alone, then 16 and
        // 160 move it.
        if (ok && v >= kMinimo && v <= kMassimo && int(v) != m_cursore->value()) {
            // Without the blocker valueChanged would rewrite the text under the user's cursor:
            // "015" would become "15".
            const QSignalBlocker b(m_cursore);
            m_cursore->setValue(int(v));
        }
    });
}

CConfigProviderDlg::~CConfigProviderDlg() = default;

void CConfigProviderDlg::toControls()
{
    {
        // A value outside the range sits at the nearer end of the slider; the field shows it as it is.
        const QSignalBlocker b(m_cursore);
        m_cursore->setValue(int(qBound<quint32>(kMinimo, lunghezza, kMassimo)));
    }
    m_campo->setText(QString::number(lunghezza));
}

bool CConfigProviderDlg::fromControls()
{
    bool ok = false;
    const uint v = m_campo->text().toUInt(&ok);
    // Text that is no number keeps the last length, and the page never refuses to be left.
    if (ok)
        lunghezza = v;
    return true;
}
