#include "shell/widgets/Activation.h"

#include "shell/widgets/X11Connection.h"

#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using x11Connection::atomo;
using x11Connection::connessione;

xcb_window_t radice(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

void aRadice(xcb_connection_t* c, const xcb_client_message_event_t& ev)
{
    xcb_send_event(c, 0, radice(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
}

// The startup-notification message that ends a launch: the text goes out in pieces of 20 bytes,
// the first under _NET_STARTUP_INFO_BEGIN, the rest under _NET_STARTUP_INFO, ended by its zero.
void fineAvvio(xcb_connection_t* c, const QByteArray& idAvvio)
{
    QByteArray testo = "remove: ID=";
    for (const char ch : idAvvio) {
        if (ch == '"' || ch == '\\' || ch == ' ')
            testo += '\\';
        testo += ch;
    }
    testo += '\0';
    // The startup-notification protocol wants the message sent from a window of the sender's own:
    // one of ours, never mapped.
    const xcb_window_t mittente = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, mittente, radice(c), -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t inizio = atomo(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t seguito = atomo(c, "_NET_STARTUP_INFO");
    for (qsizetype i = 0; i < testo.size(); i += 20) {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 8;
        ev.window = mittente;
        ev.type = i == 0 ? inizio : seguito;
        std::memcpy(ev.data.data8, testo.constData() + i, size_t(std::min<qsizetype>(20, testo.size() - i)));
        xcb_send_event(c, 0, radice(c), XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&ev));
    }
    xcb_destroy_window(c, mittente);
}

} // namespace

namespace activation {

quint32 tempoDaIdAvvio(const QByteArray& idAvvio)
{
    const qsizetype i = idAvvio.lastIndexOf("_TIME");
    if (i < 0)
        return 0;
    bool ok = false;
    const quint32 t = idAvvio.mid(i + 5).toUInt(&ok);
    return ok ? t : 0;
}

void prepara(const QByteArray& tokenWayland)
{
    if (!tokenWayland.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", tokenWayland);
}

void concludi(QWidget* finestra, const QByteArray& idAvvio)
{
    // Spent, or meant for another platform: nothing else of ours may hand it on.
    qunsetenv("XDG_ACTIVATION_TOKEN");
    xcb_connection_t* c = connessione();
    if (!c || !finestra || idAvvio.isEmpty())
        return;
    const auto w = xcb_window_t(finestra->winId());
    const xcb_atom_t proprieta = atomo(c, "_NET_STARTUP_ID");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, proprieta, atomo(c, "UTF8_STRING"), 8,
                        uint32_t(idAvvio.size()), idAvvio.constData());
    // Qt asks with the time of the last event it saw, older than the user's launch: a manager
    // that prevents focus stealing would refuse it. The launch's own time is the user's request.
    if (const quint32 tempo = tempoDaIdAvvio(idAvvio)) {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = atomo(c, "_NET_ACTIVE_WINDOW");
        ev.data.data32[0] = 1; // from an application
        ev.data.data32[1] = tempo;
        aRadice(c, ev);
    }
    fineAvvio(c, idAvvio);
    xcb_flush(c);
}

} // namespace activation
