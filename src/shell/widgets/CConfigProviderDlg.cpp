#include "shell/widgets/CConfigProviderDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>

CConfigProviderDlg::CConfigProviderDlg(Prompter& prompter, QWidget* parent) : PaginaConfig(prompter, parent)
{
    auto* g = new QGridLayout(this);
    auto* etichetta = new QLabel(QStringLiteral("Imposta lunghezza del messsaggio:"), this);
    m_cursore = new QSlider(Qt::Horizontal, this);
    m_cursore->setObjectName(QStringLiteral("cursore"));
    m_cursore->setRange(kMinimo, kMassimo);
    m_cursore->setTickInterval(5);
    m_cursore->setTickPosition(QSlider::TicksBelow);
    m_cursore->setSingleStep(1);
    m_cursore->setPageStep(5);
    m_campo = new QLineEdit(this);
    m_campo->setObjectName(QStringLiteral("lunghezza"));
    m_campo->setReadOnly(true);
    m_campo->setMaximumWidth(m_campo->fontMetrics().horizontalAdvance(QStringLiteral("00000000")));
    etichetta->setBuddy(m_cursore);
    g->addWidget(etichetta, 0, 0, 1, 2);
    g->addWidget(m_cursore, 1, 0);
    g->addWidget(m_campo, 1, 1);
    g->setRowStretch(2, 1);

    connect(m_cursore, &QSlider::valueChanged, this, [this](int v) {
        lunghezza = quint32(v);
        m_campo->setText(QString::number(v));
    });
    connect(m_campo, &QLineEdit::textChanged, this, [this](const QString& t) {
        bool ok = false;
        const uint v = t.toUInt(&ok);
        if (ok && v >= kMinimo && v <= kMassimo && int(v) != m_cursore->value()) {
            const QSignalBlocker b(m_cursore);
            m_cursore->setValue(int(v));
        }
    });
}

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
    if (ok)
        lunghezza = v;
    return true;
}
