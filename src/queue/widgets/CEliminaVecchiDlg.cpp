#include "queue/widgets/CEliminaVecchiDlg.h"

#include "queue/LimiteEliminazione.h"
#include "records/Clock.h"
#include "records/Prompter.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The locale's long date, without the name of the weekday: the picker checks a typed day against
// the weekday shown, so with the name in place only the same weekday of another week could be
// typed, and every other day was refused.
QString formatoLungoSenzaGiorno(const QLocale& locale)
{
    QString formato = locale.dateFormat(QLocale::LongFormat);
    formato.remove(QRegularExpression(QStringLiteral("^d{3,4}[,\\s]*|[,\\s]*\\bd{3,4}\\b")));
    return formato.trimmed();
}

} // namespace

CEliminaVecchiDlg::CEliminaVecchiDlg(Prompter& prompter, const Clock& clock, QWidget* parent)
    : QDialog(parent), dataLimite(clock.now()), m_prompter(prompter), m_clock(clock),
      m_piuDi(new QRadioButton(QStringLiteral("... che hanno più di"), this)),
      m_precedentiA(new QRadioButton(QStringLiteral("... precedenti a"), this)),
      m_giorni(new QLineEdit(this)), m_data(new QDateEdit(this)),
      m_ok(new QPushButton(QStringLiteral("OK"), this)),
      m_annulla(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("Elimina i messaggi più vecchi"));
    m_piuDi->setObjectName(QStringLiteral("piuDi"));
    m_precedentiA->setObjectName(QStringLiteral("precedentiA"));
    m_giorni->setObjectName(QStringLiteral("giorni"));
    m_data->setObjectName(QStringLiteral("data"));
    m_ok->setObjectName(QStringLiteral("ok"));
    m_annulla->setObjectName(QStringLiteral("annulla"));

    auto* scelta = new QButtonGroup(this);
    scelta->addButton(m_piuDi, 0);
    scelta->addButton(m_precedentiA, 1);

    // Digits only as typed; a paste is still checked on "OK".
    m_giorni->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_giorni));
    const int cifra = m_giorni->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    m_giorni->setMinimumWidth(cifra * 9);
    m_giorni->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_data->setCalendarPopup(true);
    // The calendar opens under the picker with its right edge on the picker's, towards the middle
    // of the dialog; Qt places it from the left edge.
    m_data->calendarWidget()->window()->installEventFilter(this);
    m_data->setDisplayFormat(formatoLungoSenzaGiorno(QLocale()));

    auto* campi = new QGridLayout;
    campi->addWidget(new QLabel(QStringLiteral("Elimina i messaggi..."), this), 0, 0, 1, 3);
    campi->addWidget(m_piuDi, 1, 0);
    campi->addWidget(m_giorni, 1, 1);
    campi->addWidget(new QLabel(QStringLiteral("giorni"), this), 1, 2);
    campi->addWidget(m_precedentiA, 2, 0);
    campi->addWidget(m_data, 2, 1, 1, 2);
    campi->setColumnStretch(2, 1);
    // The date row stands apart from the days row, as two separate ways of saying the limit.
    campi->setRowMinimumHeight(2, m_data->sizeHint().height() * 2);
    campi->setAlignment(m_precedentiA, Qt::AlignBottom);
    campi->setAlignment(m_data, Qt::AlignBottom);

    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &CEliminaVecchiDlg::accept);
    connect(m_annulla, &QPushButton::clicked, this, &CEliminaVecchiDlg::reject);
    auto* bottoni = new QHBoxLayout;
    bottoni->addStretch(1);
    bottoni->addWidget(m_ok);
    bottoni->addStretch(1);
    bottoni->addWidget(m_annulla);
    bottoni->addStretch(1);

    auto* tutto = new QVBoxLayout(this);
    tutto->addLayout(campi);
    tutto->addSpacing(m_ok->sizeHint().height() / 2);
    tutto->addLayout(bottoni);
    tutto->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(m_piuDi, m_giorni);
    setTabOrder(m_giorni, m_precedentiA);
    setTabOrder(m_precedentiA, m_data);
    setTabOrder(m_data, m_ok);
    setTabOrder(m_ok, m_annulla);

    // Arrow keys move the choice as well as clicks do, so follow the group's own change.
    connect(scelta, &QButtonGroup::idToggled, this, [this](int, bool acceso) {
        if (acceso)
            abilita();
    });
}

void CEliminaVecchiDlg::toControls()
{
    (modo == 1 ? m_precedentiA : m_piuDi)->setChecked(true);
    m_giorni->setText(QString::number(giorni));
    const QDateTime locale = QDateTime::fromSecsSinceEpoch(dataLimite);
    m_oraDelGiorno = locale.time();
    m_data->setDate(locale.date());
    abilita();
}

bool CEliminaVecchiDlg::fromControls()
{
    const int letto = m_precedentiA->isChecked() ? 1 : 0;
    // The days are read only when they are the chosen limit: a greyed field the user has left
    // behind must not hold the dialog open with a message about it.
    if (letto == 0) {
        const auto numero = LimiteEliminazione::leggiGiorni(m_giorni->text());
        if (!numero) {
            const QString testo = numero.error() == LimiteEliminazione::ErroreGiorni::NonUnNumero
                                      ? QStringLiteral("Digitare un numero intero positivo.")
                                      : QStringLiteral("Digitare un numero intero compreso tra %1 e %2.")
                                            .arg(0)
                                            .arg(LimiteEliminazione::kGiorniMax);
            m_prompter.ask(testo, kAppTitle, Prompter::Icon::Warning, Prompter::Buttons::Ok);
            m_giorni->setFocus();
            m_giorni->selectAll();
            return false;
        }
        giorni = *numero;
    }
    modo = letto;
    m_scelta = LimiteEliminazione::inGiorno(m_data->date(), m_oraDelGiorno);
    dataLimite = LimiteEliminazione::comeOrario(m_scelta);
    return true;
}

bool CEliminaVecchiDlg::eventFilter(QObject* oggetto, QEvent* evento)
{
    QWidget* calendario = m_data->calendarWidget()->window();
    if (oggetto == calendario && evento->type() == QEvent::Show) {
        const QPoint sotto = m_data->mapToGlobal(QPoint(m_data->width(), m_data->height()));
        int x = sotto.x() - calendario->width();
        // Never past the left edge of the screen the picker is on.
        if (const QScreen* schermo = m_data->screen())
            x = std::max(x, schermo->availableGeometry().left());
        calendario->move(x, calendario->y());
    }
    return QDialog::eventFilter(oggetto, evento);
}

void CEliminaVecchiDlg::abilita()
{
    modo = m_precedentiA->isChecked() ? 1 : 0;
    m_giorni->setEnabled(modo == 0);
    m_data->setEnabled(modo == 1);
}

int CEliminaVecchiDlg::exec()
{
    toControls();
    return QDialog::exec();
}

void CEliminaVecchiDlg::accept()
{
    if (!fromControls())
        return;
    const qint32 ora = m_clock.now();
    if (modo == 0) {
        dataLimite = LimiteEliminazione::perGiorni(ora, giorni);
        QDialog::accept();
        return;
    }
    const auto limite = LimiteEliminazione::perData(m_scelta, ora);
    if (!limite) {
        m_prompter.ask(QStringLiteral("La data specificata deve precedere oggi"),
                       QStringLiteral("Attenzione"), Prompter::Icon::None, Prompter::Buttons::Ok);
        return;
    }
    dataLimite = *limite;
    QDialog::accept();
}
