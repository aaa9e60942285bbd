#include "shell/widgets/TaskbarState.h"

#include "shell/widgets/X11Connection.h"

#include <QWidget>

#include <cstdlib>
#include <cstring>

namespace {

using x11Connection::atomo;
using x11Connection::connessione;

// ICCCM's WM_STATE values.
constexpr uint32_t kNormalState = 1;
constexpr uint32_t kIconicState = 3;

// Whether the window manager holds the window now (WM_STATE Normal or Iconic): only then does a
// state change go through it. A hidden window is withdrawn, and the manager erased its state.
bool gestita(xcb_connection_t* c, xcb_window_t w)
{
    const xcb_atom_t wmState = atomo(c, "WM_STATE");
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, wmState, wmState, 0, 2), nullptr);
    bool si = false;
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4) {
        const auto stato = *static_cast<const uint32_t*>(xcb_get_property_value(r));
        si = stato == kNormalState || stato == kIconicState;
    }
    std::free(r);
    return si;
}

void chiediAlGestore(xcb_connection_t* c, xcb_window_t w, xcb_atom_t stato, xcb_atom_t salta, bool on)
{
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = stato;
    ev.data.data32[0] = on ? 0 : 1; // remove / add
    ev.data.data32[1] = salta;
    ev.data.data32[3] = 1;
    const xcb_window_t radice = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, radice, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
}

} // namespace

namespace taskbarState {

void imposta(QWidget* finestra, bool on)
{
    xcb_connection_t* c = connessione();
    if (!c || !finestra)
        return;
    const auto w = xcb_window_t(finestra->winId());
    const xcb_atom_t stato = atomo(c, "_NET_WM_STATE");
    const xcb_atom_t salta = atomo(c, "_NET_WM_STATE_SKIP_TASKBAR");
    if (gestita(c, w)) {
        // A managed window's state belongs to the window manager: ask it.
        chiediAlGestore(c, w, stato, salta, on);
    } else {
        // Before the map the property is ours; Qt keeps atoms it finds there when it maps.
        QList<xcb_atom_t> atomi;
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, stato, XCB_ATOM_ATOM, 0, 64), nullptr);
        if (r && r->format == 32) {
            const auto* dati = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
            for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i) {
                if (dati[i] != salta)
                    atomi.append(dati[i]);
            }
        }
        std::free(r);
        if (!on)
            atomi.append(salta);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, stato, XCB_ATOM_ATOM, 32, uint32_t(atomi.size()),
                            atomi.constData());
    }
    xcb_flush(c);
}

void mappata(QWidget* finestra, bool on)
{
    xcb_connection_t* c = connessione();
    if (!c || !finestra || senzaPulsante(finestra) == !on)
        return;
    // The manager took the window over before it read the property (a hide and a show in quick
    // succession race with its withdraw): ask it now that it holds the window.
    chiediAlGestore(c, xcb_window_t(finestra->winId()), atomo(c, "_NET_WM_STATE"),
                    atomo(c, "_NET_WM_STATE_SKIP_TASKBAR"), on);
    xcb_flush(c);
}

bool senzaPulsante(QWidget* finestra)
{
    xcb_connection_t* c = connessione();
    if (!c || !finestra)
        return false;
    const xcb_atom_t stato = atomo(c, "_NET_WM_STATE");
    const xcb_atom_t salta = atomo(c, "_NET_WM_STATE_SKIP_TASKBAR");
    bool trovato = false;
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(finestra->winId()), stato, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (r && r->format == 32) {
        const auto* dati = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
            trovato = trovato || dati[i] == salta;
    }
    std::free(r);
    return trovato;
}

} // namespace taskbarState
