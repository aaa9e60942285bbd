// Adds _NET_WM_STRUT_PARTIAL to the root window's _NET_SUPPORTED (or, with "togli", takes it out):
// the word of a window manager that honours struts, as mutter and KWin give it under XWayland,
// for a display whose own manager (Weston's) does not. xprop can set one atom only.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    const bool togli = argc > 1 && std::strcmp(argv[1], "togli") == 0;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "annuncia_strut: no X display\n");
        return 1;
    }
    const xcb_window_t radice = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto atomo = [c](const char* nome) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(nome)), nome), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    const xcb_atom_t supportati = atomo("_NET_SUPPORTED");
    const xcb_atom_t strut = atomo("_NET_WM_STRUT_PARTIAL");
    std::vector<xcb_atom_t> atomi;
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, radice, supportati, XCB_ATOM_ATOM, 0, 4096), nullptr);
    if (r && r->format == 32) {
        const auto* dati = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        atomi.assign(dati, dati + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    atomi.erase(std::remove(atomi.begin(), atomi.end(), strut), atomi.end());
    if (!togli)
        atomi.push_back(strut);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, radice, supportati, XCB_ATOM_ATOM, 32,
                        uint32_t(atomi.size()), atomi.data());
    std::free(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // a round trip: the change is done
    xcb_disconnect(c);
    return 0;
}
