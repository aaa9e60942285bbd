#include "desktopbar/widgets/CAppBarDlg.h"

#include "desktopbar/widgets/PlainBarService.h"
#include "desktopbar/widgets/X11BarService.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <qdrawutil.h>

CAppBarDlg::CAppBarDlg(Prompter& prompter, QWidget* parent, std::unique_ptr<QtBarService> servizio)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), m_prompter(prompter),
      m_servizio(std::move(servizio))
{
    m_orologio.start();
}

CAppBarDlg::~CAppBarDlg()
{
    if (m_servizio) {
        m_timer.stop();
        distrutta();
        m_servizio->notificato = nullptr;
    }
}

void CAppBarDlg::crea()
{
    if (!m_servizio) {
        const QString piattaforma = QGuiApplication::platformName();
        const bool x11 = piattaforma == QLatin1String("xcb");
        if (x11)
            m_servizio = X11BarService::perFinestra(this);
        // Off X11, or with a window manager that reserves no edges, a frameless bar would float
        // wherever it is put, covered by other windows: it is a window like the others there.
        if (!m_servizio)
            m_servizio = std::make_unique<PlainBarService>(
                this, x11 || piattaforma.startsWith(QLatin1String("wayland")));
    }
    if (finestraNormale())
        diventaFinestraNormale();
    winId();
    // Untitled, as the bar is: its boxes are untitled too, not titled after the program.
    impostaTitolo(windowTitle().isNull() ? QStringLiteral("") : windowTitle());
    collega(m_servizio.get(), this, &m_prompter);
    m_servizio->notificato = [this](int codice, int flag) { notifica(codice, flag); };
    m_timer.start(kPeriodoTimer, this);
    creata();
}

void CAppBarDlg::diventaFinestraNormale()
{
    // Before the native window exists: flags changed later would recreate it.
    Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    f.setFlag(Qt::WindowStaysOnTopHint, windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    setWindowFlags(f);
}

void CAppBarDlg::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == m_timer.timerId())
        timer();
    QDialog::timerEvent(e);
}

void CAppBarDlg::enterEvent(QEnterEvent* e)
{
    QDialog::enterEvent(e);
    // Tucked away, only a strip of the frame is on screen: the pointer on it brings the bar out.
    if (autoHide() && !autoHideMostrata())
        mouseSuBordo();
}

void CAppBarDlg::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && m_servizio)
        attivazioneCambiata(isActiveWindow());
}

void CAppBarDlg::moveEvent(QMoveEvent* e)
{
    QDialog::moveEvent(e);
    if (m_servizio)
        posizioneCambiata();
}

void CAppBarDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_servizio)
        m_servizio->mostrata();
}

void CAppBarDlg::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->globalPosition().toPoint();
    const BarRect r = rettangolo();
    const int zona = HitTest(HtCliente, e->button() == Qt::LeftButton, p, r);
    if (zona == HtTitolo && m_servizio && !finestraNormale()) {
        m_trascinando = true;
        m_presa = p - QPoint(r.left, r.top);
        inizioTrascinamento();
        return;
    }
    QDialog::mousePressEvent(e);
}

void CAppBarDlg::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_trascinando)
        return QDialog::mouseMoveEvent(e);
    const QPoint p = e->globalPosition().toPoint();
    BarRect mobile = rettangolo();
    mobile.spostaA(p.x() - m_presa.x(), p.y() - m_presa.y());
    trascinamento(p, mobile);
    sposta(mobile);
}

void CAppBarDlg::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_trascinando)
        return QDialog::mouseReleaseEvent(e);
    m_trascinando = false;
    fineTrascinamento();
}

void CAppBarDlg::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    // The raised frame of a dialog: it is also the strip left on screen while the bar is tucked.
    QPainter p(this);
    qDrawWinPanel(&p, rect(), palette(), false);
}

BarRect CAppBarDlg::rettangolo() const
{
    const QRect g = geometry();
    return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

void CAppBarDlg::sposta(const BarRect& r)
{
    // The docking's rectangles are edge strips: an ordinary window stays where the user put it.
    if (finestraNormale())
        return;
    setGeometry(r.left, r.top, std::max(r.width(), 0), std::max(r.height(), 0));
    if (isVisible())
        repaint();
}

void CAppBarDlg::impostaStrato(Strato s)
{
    if (m_servizio)
        m_servizio->impostaStrato(s);
}

QPoint CAppBarDlg::cursore() const
{
    return QCursor::pos();
}

bool CAppBarDlg::ctrlPremuto() const
{
    return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
}

void CAppBarDlg::pausaFotogramma()
{
    m_servizio->svuota();
    QThread::msleep(10);
}
