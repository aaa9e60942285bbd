/*
 * Keeps a bar window docked to a screen edge on X11 by writing window manager properties on it and
 * reading those of the other windows. A service is made only through perFinestra; nuova then marks
 * the window before it is mapped, and rimuovi gives back the strut and the auto-hide slots.
 * Positions are worked out from liberoDagliAltri, which leaves this bar's own strut out. Changes
 * on the root window arrive in nativeEventFilter, which compares them with the last seen values
 * and passes real ones to notificato. xcb buffers requests, so the operations that write to the
 * server end with a flush.
 */
#include "desktopbar/widgets/X11BarService.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Indexed by the Atomo enum: the order and the number of names must match it exactly, since the
// constructor reads NumeroAtomi entries and stores each atom under the same index.
const char* const kNomiAtomi[] = {
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_STRUT",
    "_NET_WM_STRUT_PARTIAL",
    "_NET_WM_DESKTOP",
    "_NET_WORKAREA",
    "_NET_WM_STATE",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_BELOW",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_CLIENT_LIST",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_ACTIVE_WINDOW",
    // The window of the auto-hide bar of each edge (left, top, right, bottom), 0 for none.
    "_BREVOMATRIX_AUTOHIDE_BARS",
    // On the bar's own window: the edge whose slot it holds. A slot counts only while the window it
    // names still carries this, so a dead program's slot, or a window id reused since, frees it.
    "_BREVOMATRIX_AUTOHIDE_EDGE",
};

// xcb allocates replies with malloc, so they must be released with free, not delete.
struct Libera
{
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Risposta = std::unique_ptr<T, Libera>;

} // namespace

std::unique_ptr<X11BarService> X11BarService::perFinestra(QWidget* finestra)
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !strutAnnunciati(x11->connection()))
        return nullptr;
    // winId() creates the native window if there is none yet, so the id exists before the widget
    // is shown. It comes after the checks, so a refused widget is not forced to become native.
    const auto id = xcb_window_t(finestra->winId());
    return std::unique_ptr<X11BarService>(new X11BarService(x11->connection(), id, finestra));
}

bool X11BarService::strutAnnunciati(xcb_connection_t* c)
{
    const auto atomo = [c](const char* nome) {
        Risposta<xcb_intern_atom_reply_t> r(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(nome)), nome), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    // Gives an empty list when the window is gone or the property is missing or of another type,
    // so the checks below need no separate error path. At most 1024 values are read.
    const auto finestre = [c](xcb_window_t w, xcb_atom_t proprieta, xcb_atom_t tipo) {
        QList<quint32> valori;
        Risposta<xcb_get_property_reply_t> r(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, proprieta, tipo, 0, 1024), nullptr));
        if (r && r->format == 32) {
            const auto* dati = static_cast<const quint32*>(xcb_get_property_value(r.get()));
            for (int i = 0; i < xcb_get_property_value_length(r.get()) / 4; ++i)
                valori.append(dati[i]);
        }
        return valori;
    };
    const xcb_window_t radice = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The list is only the manager's word while the manager lives: its check window names itself.
    // A manager that died, or never ran, leaves no one to honour a strut.
    const xcb_atom_t verifica = atomo("_NET_SUPPORTING_WM_CHECK");
    const QList<quint32> wm = finestre(radice, verifica, XCB_ATOM_WINDOW);
    // The root names a check window, and that window must carry the same property holding its own
    // id: if the root says 0x400001, reading 0x400001 must give exactly that value. A destroyed
    // window reads as an empty list and fails the comparison.
    if (wm.isEmpty() || finestre(wm.first(), verifica, XCB_ATOM_WINDOW) != wm)
        return false;
    return finestre(radice, atomo("_NET_SUPPORTED"), XCB_ATOM_ATOM).contains(atomo("_NET_WM_STRUT_PARTIAL"));
}

X11BarService::X11BarService(xcb_connection_t* c, xcb_window_t finestra, QWidget* widget)
    : m_c(c), m_finestra(finestra), m_widget(widget)
{
    const xcb_setup_t* setup = xcb_get_setup(m_c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    if (it.rem) {
        m_radice = it.data->root;
        m_larghezza = it.data->width_in_pixels;
        m_altezza = it.data->height_in_pixels;
    }
    // All requests go out before the first reply is awaited, so the atoms cost about one round
    // trip to the server instead of one each.
    xcb_intern_atom_cookie_t cookie[NumeroAtomi];
    for (int i = 0; i < NumeroAtomi; ++i)
        cookie[i] = xcb_intern_atom(m_c, 0, uint16_t(std::strlen(kNomiAtomi[i])), kNomiAtomi[i]);
    for (int i = 0; i < NumeroAtomi; ++i) {
        Risposta<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(m_c, cookie[i], nullptr));
        m_atomi[i] = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    // The work area and the active window are properties of the root window: their changes are
    // the desktop's notifications. Qt selects on the root as well; its mask is kept.
    Risposta<xcb_get_window_attributes_reply_t> attr(
        xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, m_radice), nullptr));
    // Setting the event mask replaces this connection's whole selection on the root, and Qt shares
    // the connection: without the old bits Qt would stop receiving its own root events.
    const uint32_t maschera = (attr ? attr->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_c, m_radice, XCB_CW_EVENT_MASK, &maschera);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11BarService::~X11BarService()
{
    // The application object may already be gone when the service is destroyed.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    rimuovi();
}

// Reads at most quanti 32-bit values and waits for the server's answer. A vanished window, a
// missing property or a different type all give an empty list, so callers check the size before
// indexing.
QList<quint32> X11BarService::leggi(xcb_window_t w, Atomo proprieta, xcb_atom_t tipo, quint32 quanti) const
{
    QList<quint32> valori;
    Risposta<xcb_get_property_reply_t> r(xcb_get_property_reply(
        m_c, xcb_get_property(m_c, 0, w, m_atomi[proprieta], tipo, 0, quanti), nullptr));
    if (!r || r->format != 32)
        return valori;
    const auto* dati = static_cast<const quint32*>(xcb_get_property_value(r.get()));
    const int n = xcb_get_property_value_length(r.get()) / 4;
    for (int i = 0; i < n; ++i)
        valori.append(dati[i]);
    return valori;
}

void X11BarService::scrivi(xcb_window_t w, Atomo proprieta, xcb_atom_t tipo, const QList<quint32>& valori)
{
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, m_atomi[proprieta], tipo, 32, uint32_t(valori.size()),
                        valori.constData());
}

void X11BarService::nuova()
{
    // A dock on every desktop: what the window manager needs to see before it maps the window.
    scrivi(m_finestra, TipoFinestra, XCB_ATOM_ATOM, {m_atomi[TipoDock]});
    scrivi(m_finestra, Desktop, XCB_ATOM_CARDINAL, {0xFFFFFFFFu});
    m_registrata = true;
    // Starting values for nativeEventFilter: without them the first root change would be compared
    // with the defaults and could report a change that never happened.
    m_liberoVisto = liberoDagliAltri();
    m_schermoInteroVisto = appSchermoIntero();
    xcb_flush(m_c);
}

void X11BarService::rimuovi()
{
    if (!m_registrata)
        return;
    // The edge held is not remembered, so all four are released; a slot that names another window
    // is left alone.
    for (int s = 0; s < 4; ++s)
        impostaAutoHide(s, false);
    scriviStrut(QList<quint32>(12, 0));
    xcb_flush(m_c);
}

// The twelve values are the widths at left, right, top and bottom, then a start and end pair for
// each edge in the same order. The older property holds just the four widths, hence the first four
// values.
void X11BarService::scriviStrut(const QList<quint32>& parziale)
{
    scrivi(m_finestra, StrutParziale, XCB_ATOM_CARDINAL, parziale);
    scrivi(m_finestra, Strut, XCB_ATOM_CARDINAL, parziale.mid(0, 4));
}

// The screen less what the other windows reserve: the work area as it would be without this bar.
BarRect X11BarService::liberoDagliAltri() const
{
    // Each strut is measured from the screen edge, so struts on one edge combine by the largest,
    // not by the sum: widths 48 and 112 at the left of a 1920x1080 screen leave {112, 0, 1920,
    // 1080}. The start and end ranges are ignored, so a strut along part of an edge counts for the
    // whole edge.
    BarRect libero{0, 0, m_larghezza, m_altezza};
    const QList<quint32> finestre = leggi(m_radice, ListaClient, XCB_ATOM_WINDOW, 4096);
    for (const quint32 w : finestre) {
        if (w == m_finestra)
            continue;
        QList<quint32> s = leggi(w, StrutParziale, XCB_ATOM_CARDINAL, 12);
        // Windows that set only the older four-value property are counted too.
        if (s.size() < 4)
            s = leggi(w, Strut, XCB_ATOM_CARDINAL, 4);
        if (s.size() < 4)
            continue;
        libero.left = std::max(libero.left, int(s[0]));
        libero.right = std::min(libero.right, m_larghezza - int(s[1]));
        libero.top = std::max(libero.top, int(s[2]));
        libero.bottom = std::min(libero.bottom, m_altezza - int(s[3]));
    }
    return libero;
}

// Moves only the side that touches edge s, and only inwards. The opposite side stays, so the
// rectangle can come back thinner than asked; nothing is written to the server.
void X11BarService::interrogaPosizione(int s, BarRect& r)
{
    const BarRect libero = liberoDagliAltri();
    switch (s) {
    case 0:
        r.left = std::max(r.left, libero.left);
        break;
    case 1:
        r.top = std::max(r.top, libero.top);
        break;
    case 2:
        r.right = std::min(r.right, libero.right);
        break;
    case 3:
        r.bottom = std::min(r.bottom, libero.bottom);
        break;
    default:
        break;
    }
}

// Changes r to the granted place and reserves it. An edge outside 0 to 3 or an empty rectangle
// leaves the strut all zeros, which gives up any earlier reservation.
void X11BarService::impostaPosizione(int s, BarRect& r)
{
    QList<quint32> strut(12, 0);
    if (s >= 0 && s <= 3 && !r.vuoto()) {
        // Granted: the asked thickness, against the edge the other bars leave.
        const BarRect libero = liberoDagliAltri();
        // Taken before the sides move, because the granted rectangle keeps this thickness.
        const int w = r.width();
        const int h = r.height();
        switch (s) {
        case 0:
            r.left = libero.left;
            r.right = r.left + w;
            // The strut reaches from the screen edge, so it includes the space of bars already
            // there: with 48 taken and a width of 64, the bar spans 48 to 112 and the strut is
            // 112. Range ends are inclusive, hence the - 1 below.
            strut[0] = quint32(r.right);
            strut[4] = quint32(r.top);
            strut[5] = quint32(r.bottom - 1);
            break;
        case 1:
            r.top = libero.top;
            r.bottom = r.top + h;
            strut[2] = quint32(r.bottom);
            strut[8] = quint32(r.left);
            strut[9] = quint32(r.right - 1);
            break;
        case 2:
            r.right = libero.right;
            r.left = r.right - w;
            strut[1] = quint32(m_larghezza - r.left);
            strut[6] = quint32(r.top);
            strut[7] = quint32(r.bottom - 1);
            break;
        case 3:
            r.bottom = libero.bottom;
            r.top = r.bottom - h;
            // Measured up from the bottom of the screen: with height 1080, a free bottom of 1040
            // and a thickness of 40, the top is 1000 and the strut 80.
            strut[3] = quint32(m_altezza - r.top);
            strut[10] = quint32(r.left);
            strut[11] = quint32(r.right - 1);
            break;
        }
    }
    scriviStrut(strut);
    xcb_flush(m_c);
}

bool X11BarService::proprietarioVivo(xcb_window_t w, int s) const
{
    if (w == 0)
        return false;
    const QList<quint32> lato = leggi(w, LatoAutoHide, XCB_ATOM_CARDINAL, 1);
    // The edge must match as well: a window that now holds another edge does not keep this slot.
    return lato.size() == 1 && int(lato[0]) == s;
}

// False means a bad edge or a slot held by another live bar. Releasing a slot this window does not
// hold changes nothing and still gives true.
bool X11BarService::impostaAutoHide(int s, bool on)
{
    if (s < 0 || s > 3)
        return false;
    // Read, decide and write with the server grabbed: two bars starting together cannot both win.
    xcb_grab_server(m_c);
    QList<quint32> slot = leggi(m_radice, RegistroAutoHide, XCB_ATOM_WINDOW, 4);
    // Before any bar has registered the property is missing and the list empty; it is padded with
    // zeros, meaning free slots.
    slot.resize(4, 0);
    bool ok = true;
    if (on) {
        if (slot[s] != m_finestra && proprietarioVivo(slot[s], s)) {
            ok = false;
        } else {
            slot[s] = m_finestra;
            // proprietarioVivo looks for this mark, so a slot written without it would look free
            // to the other bars.
            scrivi(m_finestra, LatoAutoHide, XCB_ATOM_CARDINAL, {quint32(s)});
            scrivi(m_radice, RegistroAutoHide, XCB_ATOM_WINDOW, slot);
        }
    } else if (slot[s] == m_finestra) {
        slot[s] = 0;
        xcb_delete_property(m_c, m_finestra, m_atomi[LatoAutoHide]);
        scrivi(m_radice, RegistroAutoHide, XCB_ATOM_WINDOW, slot);
    }
    xcb_ungrab_server(m_c);
    // Until the ungrab leaves the buffer the server keeps every other client waiting, so the flush
    // must follow at once.
    xcb_flush(m_c);
    return ok;
}

bool X11BarService::autoHideDi(int s) const
{
    QList<quint32> slot = leggi(m_radice, RegistroAutoHide, XCB_ATOM_WINDOW, 4);
    return s >= 0 && s < slot.size() && slot[s] == m_finestra;
}

BarService::Metriche X11BarService::metriche() const
{
    Metriche m;
    m.larghezzaSchermo = m_larghezza;
    m.altezzaSchermo = m_altezza;
    // The property holds x, y, width and height, turned here into sides: {0, 30, 1920, 1050}
    // becomes {0, 30, 1920, 1080}. Without it the whole screen is the work area.
    const QList<quint32> area = leggi(m_radice, AreaLavoro, XCB_ATOM_CARDINAL, 4);
    if (area.size() == 4)
        m.areaLavoro = {int(area[0]), int(area[1]), int(area[0] + area[2]), int(area[1] + area[3])};
    else
        m.areaLavoro = {0, 0, m_larghezza, m_altezza};
    m.scrollVerticale = m.scrollOrizzontale = m_widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return m;
}

// The state of a mapped window is the window manager's to change, so this sends a request to the
// root, where the manager listens, instead of writing the property.
void X11BarService::inviaStato(bool aggiungi, Atomo a)
{
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = m_finestra;
    e.type = m_atomi[StatoWm];
    e.data.data32[0] = aggiungi ? 1 : 0;
    e.data.data32[1] = m_atomi[a];
    e.data.data32[3] = 1; // from an application
    xcb_send_event(m_c, 0, m_radice,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
}

void X11BarService::impostaStrato(BarWindow::Strato s)
{
    // Kept so that mostrata can ask again after the map.
    m_strato = s;
    // Both states are sent each time, so a change of layer also removes the previous one, and a
    // layer that is neither of the two clears both.
    inviaStato(s == BarWindow::Strato::SempreSopra, StatoSopra);
    inviaStato(s == BarWindow::Strato::Fondo, StatoSotto);
    xcb_flush(m_c);
}

void X11BarService::mostrata()
{
    // Qt writes the window's state list itself when it maps the window, and the window manager
    // takes requests only for mapped windows: once the map is out, the stacking is asked again.
    QTimer::singleShot(0, m_widget, [this] { impostaStrato(m_strato); });
}

void X11BarService::svuota()
{
    xcb_flush(m_c);
}

bool X11BarService::appSchermoIntero() const
{
    const QList<quint32> attiva = leggi(m_radice, FinestraAttiva, XCB_ATOM_WINDOW, 1);
    // 0 means that no window is active; the bar itself never counts as a full-screen application.
    if (attiva.isEmpty() || attiva[0] == 0 || attiva[0] == m_finestra)
        return false;
    const QList<quint32> stati = leggi(attiva[0], StatoWm, XCB_ATOM_ATOM, 32);
    return stati.contains(m_atomi[StatoSchermoIntero]);
}

// Every path returns false, so Qt still handles the event.
bool X11BarService::nativeEventFilter(const QByteArray& tipo, void* messaggio, qintptr*)
{
    if (tipo != "xcb_generic_event_t" || !m_registrata)
        return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(messaggio);
    // The top bit only marks events sent by another client; the lower seven hold the type.
    if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
    if (p->window != m_radice || !notificato)
        return false;
    if (p->atom == m_atomi[AreaLavoro] || p->atom == m_atomi[ListaClient]) {
        // Our own strut changes the work area too; only a change of what the others leave is news
        // (answering our own change would loop).
        const BarRect libero = liberoDagliAltri();
        if (!(libero == m_liberoVisto)) {
            m_liberoVisto = libero;
            // Called from the event loop rather than inside the filter, and dropped if the widget
            // is destroyed first.
            QTimer::singleShot(0, m_widget, [this] { notificato(PosizioneCambiata, 0); });
        }
    }
    // The active window's own state changes are not watched here, so a change of active window or
    // of stacking order is the cue to read its state again.
    if (p->atom == m_atomi[FinestraAttiva] || p->atom == m_atomi[ListaClientStack]) {
        const bool pieno = appSchermoIntero();
        if (pieno != m_schermoInteroVisto) {
            m_schermoInteroVisto = pieno;
            QTimer::singleShot(0, m_widget, [this, pieno] { notificato(AppSchermoIntero, pieno ? 1 : 0); });
        }
    }
    return false;
}
