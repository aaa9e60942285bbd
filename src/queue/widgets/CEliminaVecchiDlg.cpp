#include "queue/widgets/CEliminaVecchiDlg.h"

#include "queue/DeletionLimit.h"
#include "records/Clock.h"
#include "records/Prompter.h"
#include "ui_CEliminaVecchiDlg.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDateTime>
#include <QEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>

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
    : QDialog(parent), dataLimite(clock.now()), m_ui(std::make_unique<Ui::CEliminaVecchiDlg>()),
      m_prompter(prompter), m_clock(clock)
{
    m_ui->setupUi(this);
    m_piuDi = m_ui->piuDi;
    m_precedentiA = m_ui->precedentiA;
    m_giorni = m_ui->giorni;
    m_data = m_ui->data;
    m_ok = m_ui->ok;
    m_annulla = m_ui->annulla;

    auto* scelta = new QButtonGroup(this);
    scelta->addButton(m_piuDi, 0);
    scelta->addButton(m_precedentiA, 1);

    // Digits only as typed; a paste is still checked on "OK".
    m_giorni->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_giorni));
    const int cifra = m_giorni->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    m_giorni->setMinimumWidth(cifra * 9);
    m_giorni->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // The calendar opens under the picker with its right edge on the picker's, towards the middle
    // of the dialog; Qt places it from the left edge.
    m_data->calendarWidget()->window()->installEventFilter(this);
    m_data->setDisplayFormat(formatoLungoSenzaGiorno(QLocale()));

    // The date row stands apart from the days row, as two separate ways of saying the limit: both
    // measured from the font, which a form cannot do.
    m_ui->campi->setRowMinimumHeight(2, m_data->sizeHint().height() * 2);
    m_ui->campi->setAlignment(m_precedentiA, Qt::AlignBottom);
    m_ui->campi->setAlignment(m_data, Qt::AlignBottom);
    m_ui->tutto->insertSpacing(1, m_ok->sizeHint().height() / 2);

    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &CEliminaVecchiDlg::accept);
    connect(m_annulla, &QPushButton::clicked, this, &CEliminaVecchiDlg::reject);

    // Arrow keys move the choice as well as clicks do, so follow the group's own change.
    connect(scelta, &QButtonGroup::idToggled, this, [this](int, bool acceso) {
        if (acceso)
            abilita();
    });
}

CEliminaVecchiDlg::~CEliminaVecchiDlg() = default;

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
        const auto numero = DeletionLimit::leggiGiorni(m_giorni->text());
        if (!numero) {
            const QString testo = numero.error() == DeletionLimit::ErroreGiorni::NonUnNumero
                                      ? tr("Digitare un numero intero positivo.")
                                      : tr("Digitare un numero intero compreso tra %1 e %2.")
                                            .arg(0)
                                            .arg(DeletionLimit::kGiorniMax);
            m_prompter.ask(testo, kAppTitle, Prompter::Icon::Warning, Prompter::Buttons::Ok);
            m_giorni->setFocus();
            m_giorni->selectAll();
            return false;
        }
        giorni = *numero;
    }
    modo = letto;
    m_scelta = DeletionLimit::inGiorno(m_data->date(), m_oraDelGiorno);
    dataLimite = DeletionLimit::comeOrario(m_scelta);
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
        dataLimite = DeletionLimit::perGiorni(ora, giorni);
        QDialog::accept();
        return;
    }
    const auto limite = DeletionLimit::perData(m_scelta, ora);
    if (!limite) {
        m_prompter.ask(tr("La data specificata deve precedere oggi"), tr("Attenzione"), Prompter::Icon::None,
                       Prompter::Buttons::Ok);
        return;
    }
    dataLimite = *limite;
    QDialog::accept();
}
