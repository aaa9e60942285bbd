/*
 * Keeps the bar's desktop state within the process: one table, shared by every instance, records
 * which window holds the auto-hide slot of each edge. A window claims or gives up a slot through
 * impostaAutoHide, and rimuovi frees whatever it still holds. Screen measures and stacking are
 * taken from the Qt window itself.
 */
#include "desktopbar/widgets/PlainBarService.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <array>

namespace {
// One auto-hide bar per edge among the bars of this process.
std::array<const QWidget*, 4> g_autoHide{};
} // namespace

PlainBarService::PlainBarService(QWidget* finestra, bool finestraNormale)
    : m_finestra(finestra), m_normale(finestraNormale)
{
}

PlainBarService::~PlainBarService()
{
    // The table outlives this object: a slot left behind would hold a stale pointer and refuse its
    // edge to later bars.
    rimuovi();
}

void PlainBarService::rimuovi()
{
    for (auto& w : g_autoHide) {
        if (w == m_finestra)
            w = nullptr;
    }
}

bool PlainBarService::impostaAutoHide(int s, bool on)
{
    if (s < 0 || s > 3)
        return false;
    const QWidget*& slot = g_autoHide[size_t(s)];
    if (!on) {
        // Giving up a slot that another bar holds leaves it untouched, yet still succeeds.
        if (slot == m_finestra)
            slot = nullptr;
        return true;
    }
    if (slot && slot != m_finestra)
        return false;
    slot = m_finestra;
    return true;
}

bool PlainBarService::autoHideDi(int s) const
{
    return s >= 0 && s <= 3 && g_autoHide[size_t(s)] == m_finestra;
}

BarService::Metriche PlainBarService::metriche() const
{
    Metriche m;
    const QScreen* schermo = m_finestra->screen() ? m_finestra->screen() : QGuiApplication::primaryScreen();
    const QRect g = schermo ? schermo->geometry() : QRect(0, 0, 1024, 768);
    const QRect a = schermo ? schermo->availableGeometry() : g;
    m.larghezzaSchermo = g.width();
    m.altezzaSchermo = g.height();
    // Right and bottom lie one past the last pixel, unlike QRect::right(): x 0 and width 1920 give
    // 1920.
    m.areaLavoro = {a.x(), a.y(), a.x() + a.width(), a.y() + a.height()};
    m.scrollVerticale = m.scrollOrizzontale = m_finestra->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return m;
}

void PlainBarService::impostaStrato(BarWindow::Strato s)
{
    const bool sopra = s == BarWindow::Strato::SempreSopra;
    const bool sotto = s == BarWindow::Strato::Fondo;
    const Qt::WindowFlags prima = m_finestra->windowFlags();
    Qt::WindowFlags dopo = prima;
    // Both hints are written each time, so any other layer clears them both.
    dopo.setFlag(Qt::WindowStaysOnTopHint, sopra);
    dopo.setFlag(Qt::WindowStaysOnBottomHint, sotto);
    if (dopo == prima)
        return;
    // Changing the flags of a shown window hides it; it comes back where it was.
    const bool visibile = m_finestra->isVisible();
    m_finestra->setWindowFlags(dopo);
    if (visibile)
        m_finestra->show();
}
