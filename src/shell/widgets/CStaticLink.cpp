#include "shell/widgets/CStaticLink.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QUrl>

CStaticLink::CStaticLink(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    // Reachable from the keyboard too: Space or Enter opens it.
    setFocusPolicy(Qt::TabFocus);
    aggiornaColore();
}

QColor CStaticLink::coloreNonVisitato()
{
    // On a dark window the classic pure blue is unreadable; the palette's link colours are chosen
    // for its background. Both stay blue and purple on a light one.
    const QPalette p = QApplication::palette();
    return p.color(QPalette::Window).lightness() < 128 ? p.color(QPalette::Link) : QColor(0, 0, 255);
}

QColor CStaticLink::coloreVisitato()
{
    const QPalette p = QApplication::palette();
    return p.color(QPalette::Window).lightness() < 128 ? p.color(QPalette::LinkVisited) : QColor(128, 0, 128);
}

QColor CStaticLink::colore() const
{
    return m_visitato ? coloreVisitato() : coloreNonVisitato();
}

void CStaticLink::aggiornaColore()
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colore());
    setPalette(p);
}

void CStaticLink::apri()
{
    if (m_link.isEmpty())
        m_link = text();
    const QUrl url(m_link);
    const bool ok = m_apri ? m_apri(url) : QDesktopServices::openUrl(url);
    if (!ok) {
        QApplication::beep();
        return;
    }
    m_visitato = true;
    aggiornaColore();
    update();
}

void CStaticLink::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        apri();
    QLabel::mouseReleaseEvent(e);
}

void CStaticLink::paintEvent(QPaintEvent* e)
{
    QLabel::paintEvent(e);
    if (!hasFocus())
        return;
    // A label draws no focus of its own: without this mark, Return would open an address the
    // user cannot see was chosen.
    QStylePainter p(this);
    QStyleOptionFocusRect o;
    o.initFrom(this);
    o.rect = contentsRect();
    p.drawPrimitive(QStyle::PE_FrameFocusRect, o);
}

void CStaticLink::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        apri();
        return;
    }
    QLabel::keyPressEvent(e);
}
