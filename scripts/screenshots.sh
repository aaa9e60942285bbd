#!/usr/bin/env bash
# Takes the screenshots in docs/screenshots/ from the real program on a private X desktop
# (Xvfb + openbox + trayer): the main window, the six pages of the preferences sheet, the about
# box, the help window, the composition page with a text of three parts and selected contacts, the
# contact editor, the login dialog, the tray icon's menu, the help beside the sheet, a file dialog
# (Qt's texts in Italian), the composition page and a Yes/No box under a dark theme, the update
# announcement of 200 lines,
# the desktop bar (zelvabar_shots) and the queue page with its context menu and the delete-old
# dialog (schermate_coda), the English pictures in docs/screenshots/en/ (schermate_inglesi and
# schermate_inglesi_dialoghi), and the two runs on Weston (wayland-xwayland, wayland-nativo). Rerun
# after changing a window, then look at them.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
program="$build/src/app/brevomatrix"
out="$src/docs/screenshots"
[ -x "$program" ] || { echo "build the program first: $program"; exit 1; }
command -v import >/dev/null || { echo "imagemagick is missing (scripts/deps.sh installs it)"; exit 1; }
source "$src/tests/shell/desktop/xsessione.sh"
if tool=$(xs_missing); then
    echo "$tool is missing (scripts/deps.sh installs it)"
    exit 1
fi

xs_scratch

xs_start "$work"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run" ASAN_OPTIONS=detect_leaks=0
# The pictures of docs/screenshots/ are the Italian program, whatever the session speaks; the
# English ones set their own language.
export LC_ALL=C.UTF-8
unset LANGUAGE
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/dati" "$out"
chmod 700 "$XDG_RUNTIME_DIR"
cp "$src/resources/settings.cfg" "$work/dati/"
cd "$work/dati"
# A small phone book, written by the command-line tool as the program would write it.
cli="$build/src/cli/brevomatrix-cli"
"$cli" phonebook add --name "Anna Bianchi" --description "ufficio" --intpref 39 --oppref 347 --number 1234567
"$cli" phonebook add --name "Bruno Rossi" --intpref 39 --oppref 333 --number 7654321
"$cli" phonebook add --name "Carla Verdi" --description "casa" --intpref 41 --oppref 79 --number 5551234
"$program" >"$work/app.log" 2>&1 &
app=$!

shoot() { # shoot NAME WINDOW-ID: the window with its frame, as the screen shows it
    sleep 0.4
    local x y w h
    read -r x y w h < <(xwininfo -id "$2" -frame | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width/ {w=$2} /Height/ {h=$2} /Relative upper-left X/ {fx=$4} /Relative upper-left Y/ {fy=$4}
        END {print x - fx, y - fy, w + 2 * fx, h + fy + fx}')
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out/$1.png"
    echo "docs/screenshots/$1.png"
}
need() { # need TITLE: waits for the window and prints its id
    xs_wait 10 xs_window "$1" || { echo "no window \"$1\"" >&2; cat "$work/app.log" >&2; exit 1; }
    xs_window "$1"
}

close_window() { # close_window TITLE: as the user does, with openbox's Alt+F4
    local _
    for _ in 1 2 3; do
        xdotool windowactivate --sync "$(xs_window "$1")" >/dev/null 2>&1 || true
        sleep 0.3
        xdotool key alt+F4
        sleep 0.7
        [ -n "$(xs_window "$1")" ] || return 0
    done
    echo "\"$1\" did not close" >&2
    exit 1
}

xs_wait 5 xs_window Errore && xdotool windowactivate --sync "$(xs_window Errore)" key Return
main=$(need "Brevomatrix ver 1.4")
xdotool windowactivate --sync "$main"
shoot main "$main"

# pagine_foglio TITLE FOLDER: the sheet opened from "&Configura", past the credentials submenu,
# "Modifica preferenze", and its six pages taken into FOLDER; the sheet stays open, its id in $sheet.
pagine_foglio() {
    local page
    xdotool key alt+c
    sleep 0.3
    xdotool key Down Return
    sheet=$(need "$1")
    xdotool windowactivate --sync "$sheet"
    for page in utente messaggio gestore connessione vari zelvabar; do
        shoot "$2preferenze-$page" "$sheet"
        xdotool key ctrl+Tab
    done
}
pagine_foglio Configurazione ""
# F1 from the sheet: the help opens in front of it and works beside it; the picture holds both.
xdotool key F1
help=$(need "Guida di Brevomatrix")
xdotool windowsize "$help" 500 620
xdotool windowmove "$help" 515 70
sleep 1
import -window root "$out/guida-con-preferenze.png"
echo "docs/screenshots/guida-con-preferenze.png"
close_window "Guida di Brevomatrix"
xdotool windowactivate --sync "$sheet"
xdotool key Escape

# The about box: left of "&Principale" the menu bar wraps round to "&?", whose second item is "Info..".
xdotool windowactivate --sync "$main"
xdotool key alt+p
sleep 0.3
xdotool key Left Down Return
about=$(need "Brevomatrix - Info")
shoot info "$about"
close_window "Brevomatrix - Info"

xdotool windowactivate --sync "$main"
sleep 0.5
xdotool key F1
help=$(need "Guida di Brevomatrix")
sleep 1 # a long page: let it paint before the picture
shoot guida "$help"
close_window "Guida di Brevomatrix"

# The composition page: a text of three parts, every contact selected
# through "&Rubrica", "Seleziona &tutti i contatti"; then the contact editor from F2.
xdotool windowactivate --sync "$main"
sleep 0.3
xdotool key alt+a Tab
xdotool type --delay 5 'Ciao a tutti, domani sera ci vediamo alle otto davanti al cinema Odeon in piazza Duomo per la prima del film: chi arriva prima prende i biglietti per tutti e tiene i posti nelle file centrali. Dopo il film andiamo a cena nella trattoria dietro la chiesa, quella con il giardino, dove il cuoco prepara i tortelli di zucca che piacciono tanto a Carla e a Bruno. Portate un ombrello, danno pioggia.'
xdotool key alt+r
sleep 0.3
xdotool key t Return # "t" is shared with "Salva la rubrica come &testo": it picks, Return chooses
shoot composizione "$main"
# The part under the mouse, as the network carries it: a tooltip over the text box.
read -r mx my mw mh < <(xwininfo -id "$main" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width/ {w=$2} /Height/ {h=$2} END {print x, y, w, h}')
xdotool mousemove $((mx + mw / 5)) $((my + mh * 2 / 5))
sleep 0.3
xdotool mousemove_relative 3 3
sleep 2
import -window root -crop "${mw}x${mh}+${mx}+${my}" +repage "$out/composizione-codifica.png"
echo "docs/screenshots/composizione-codifica.png"
xdotool mousemove 0 0
xdotool key F2
editor=$(need "Inserisci nuovo contatto")
shoot contatto "$editor"
close_window "Inserisci nuovo contatto"

# A file dialog, with Qt's own texts in Italian: "&Rubrica", "&Salva la rubrica".
xdotool windowactivate --sync "$main"
sleep 0.3
xdotool key alt+r
sleep 0.3
xdotool key s
salva=$(need "Salva come")
sleep 0.5
shoot file-salva "$salva"
close_window "Salva come"

# The login dialog: "Esempio GET" sends a login, and none is stored yet, so queuing asks for one.
# Return on the provider box presses the default button "Accoda il/gli SMS"; the dialog is
# cancelled, which queues nothing.
xdotool windowactivate --sync "$main"
sleep 0.3
xdotool key alt+g Return
login=$(need "Imposta Login e Password di Esempio GET")
xdotool windowactivate --sync "$login"
xdotool type --delay 20 'anna.bianchi'
xdotool key Tab
xdotool type --delay 20 'segreta'
shoot login "$login"
xdotool key Escape
sleep 0.5

# The credentials submenu: "&Configura", its first item "Login e &Password...".
xdotool windowactivate --sync "$main"
sleep 0.3
xdotool key alt+c
sleep 0.3
xdotool key Right
sleep 0.6
read -r mx my mw mh < <(xwininfo -id "$main" -frame | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width/ {w=$2} /Height/ {h=$2} END {print x, y, w, h}')
import -window root -crop "$((mw + 340))x360+${mx}+${my}" +repage "$out/menu-credenziali.png"
echo "docs/screenshots/menu-credenziali.png"
xdotool key Escape Escape
sleep 0.3

# menu_tray NAME: the window hidden by a double click on the tray icon, then the icon's menu (its
# default is "Mostra (Doppio Click)"), left open.
menu_tray() {
    local tx ty
    read -r tx ty < <(xs_tray_point)
    xdotool mousemove "$tx" "$ty" click --repeat 2 --delay 60 1
    sleep 0.5
    xdotool mousemove "$tx" "$ty" click 3
    sleep 0.7
    import -window root "$work/root.png"
    convert "$work/root.png" -crop 420x220+604+548 +repage "$out/$1.png"
    echo "docs/screenshots/$1.png"
}
menu_tray menu-tray
xdotool key Escape

# The composition page once more under a dark theme (GTK's Adwaita dark through Qt's GTK platform
# theme, when it is installed): the odd parts take the palette's light text colour, the even ones red.
if [ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platformthemes/libqgtk3.so ]; then
    kill -TERM "$app"
    wait "$app" || true
    QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark "$program" >"$work/app-scuro.log" 2>&1 &
    app=$!
    main=$(need "Brevomatrix ver 1.4")
    xdotool windowactivate --sync "$main"
    sleep 0.5
    xdotool key alt+a Tab
    xdotool type --delay 5 'Ciao a tutti, domani sera ci vediamo alle otto davanti al cinema Odeon in piazza Duomo per la prima del film: chi arriva prima prende i biglietti per tutti e tiene i posti nelle file centrali. Dopo il film andiamo a cena nella trattoria dietro la chiesa, quella con il giardino, dove il cuoco prepara i tortelli di zucca che piacciono tanto a Carla e a Bruno. Portate un ombrello, danno pioggia.'
    xdotool key alt+r
    sleep 0.3
    xdotool key t Return
    shoot composizione-scuro "$main"
    # A Yes/No box under the dark theme: "Chiudi Brevomatrix" from the tray menu, its last item;
    # "Sì" is the default whatever order the theme gives the buttons. Escape answers No.
    xs_wait 10 xs_tray_embedded
    read -r tx ty < <(xs_tray_point)
    sleep 0.7
    xdotool mousemove "$tx" "$ty" click 3
    sleep 0.7
    xdotool key Up Return
    domanda=$(need "Davvero vuoi chiudermi.")
    shoot domanda-scuro "$domanda"
    xdotool windowactivate --sync "$domanda"
    xdotool key Escape
    sleep 0.5
else
    echo "qt6-gtk-platformtheme is not installed: no dark-theme picture"
fi

# The update announcement, 200 lines long, from a local server: the box keeps its OK on screen and
# scrolls its text; the main window stays usable beside it.
annuncio_shot() { # annuncio_shot [en]: the box in Italian, or in English into docs/screenshots/en/
    local server annuncio="$work/annuncio.txt" titolo="Nuova versione di brevomatrix rilevata!!!" nome=annuncio
    local -a lingua=()
    if [ "${1:-}" = en ]; then
        titolo="New version of brevomatrix found!!!" nome=en/annuncio
        lingua=(env LANGUAGE=en LANG=en_US.UTF-8 LC_ALL=)
    fi
    rm -f "$work/porta" # the port of this run's server, not of an earlier one
    kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
    {
        printf '020000\r\n'
        printf 'È disponibile Brevomatrix 2.0!\r\n\r\nNovità di questa versione:\r\n'
        for i in $(seq 1 200); do printf ' - miglioramento numero %d, descritto per intero in questa riga\r\n' "$i"; done
    } | iconv -f UTF-8 -t WINDOWS-1252 >"$annuncio"
    /usr/bin/python3 - "$annuncio" "$work/porta" <<'PY' >"$work/server.log" 2>&1 &
import http.server, sys
corpo = open(sys.argv[1], "rb").read()
class H(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", 0)))
        self.send_response(200)
        self.send_header("Content-Length", str(len(corpo)))
        self.end_headers()
        self.wfile.write(corpo)
    def log_message(self, *a):
        pass
s = http.server.HTTPServer(("127.0.0.1", 0), H)
open(sys.argv[2], "w").write(str(s.server_port))
s.serve_forever()
PY
    server=$!
    xs_wait 10 test -s "$work/porta"
    BREVOMATRIX_UPDATE_URL="http://127.0.0.1:$(cat "$work/porta")/cgi-bin/Stats" "${lingua[@]}" "$program" >"$work/app-annuncio.log" 2>&1 &
    app=$!
    main=$(need "Brevomatrix ver 1.4")
    local box
    xs_wait 20 xs_window "$titolo"
    box=$(need "$titolo")
    sleep 0.5
    shoot "$nome" "$box"
    kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
    app=
    kill "$server" && wait "$server" 2>/dev/null || true
}
annuncio_shot
annuncio_shot en

# Zelvabar: the whole screen with the bar docked at the top and then at the bottom beside the
# maximised main window, the bar holding a text of two coloured parts, and the bar's info box.
# A program of its own per edge: the edge is an option read at start-up.
zelvabar_shots() {
    local ini="$XDG_CONFIG_HOME/Brevomatrix/registry.ini" bordo nome main info
    kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
    app=
    for bordo in 1 3; do
        # StripOpz: the edge, +4 shown, +16 always on top.
        sed -i '/Preferenze\\StripOpz=/d' "$ini"
        sed -i "/^\[Software\]/a Brevomatrix\\\\Preferenze\\\\StripOpz=dword:$(printf '%08x' $((bordo + 4 + 16)))" "$ini"
        "$program" >"$work/app-zelvabar.log" 2>&1 &
        app=$!
        main=$(need "Brevomatrix ver 1.4")
        sleep 0.5
        # openbox maximises a window on a double click on its title bar, within the work area.
        read -r fx fy < <(xwininfo -id "$main" -frame | awk '/Absolute upper-left X/ {x=$4}
            /Absolute upper-left Y/ {y=$4} /Relative upper-left Y/ {fy=$4} END {print x + 150, y - fy + 8}')
        xdotool mousemove "$fx" "$fy" click --repeat 2 --delay 80 1
        sleep 0.8
        if [ "$bordo" = 1 ]; then
            nome=alto
            # A text of two parts, the view scrolled to where the second (red) one begins.
            xdotool mousemove 600 16 click 1
            sleep 0.3
            xdotool type --delay 4 'Domani sera alle otto ci vediamo davanti al cinema in piazza: chi arriva prima prende i biglietti per tutti. Dopo il film si va a cena nella trattoria dietro la chiesa, portate un ombrello.'
            xdotool key End
            for _ in $(seq 60); do xdotool key Left; done
            sleep 0.4
            import -window root -crop 1024x33+0+0 +repage "$out/zelvabar-testo.png"
            echo "docs/screenshots/zelvabar-testo.png"
            # The bar's own menu from its text box, the box's edit commands as a submenu.
            xdotool mousemove 600 16 click 3
            sleep 0.5
            xdotool key Up Right
            sleep 0.4
            import -window root -crop 1024x260+0+0 +repage "$out/zelvabar-menu.png"
            echo "docs/screenshots/zelvabar-menu.png"
            xdotool key Escape Escape
            sleep 0.3
            # The recipient list opened.
            xdotool mousemove 170 16 click 1
            sleep 0.5
            import -window root -crop 1024x260+0+0 +repage "$out/zelvabar-destinatari.png"
            echo "docs/screenshots/zelvabar-destinatari.png"
            xdotool key Escape
            sleep 0.3
        else
            nome=basso
        fi
        xdotool mousemove 512 400
        sleep 0.5
        import -window root "$out/zelvabar-$nome.png"
        echo "docs/screenshots/zelvabar-$nome.png"
        if [ "$bordo" = 3 ]; then
            # The bar's context menu, its fourth item "Info su Zelvabar".
            xdotool mousemove 125 727 click 3
            sleep 0.5
            xdotool key Down Down Down Down Return
            info=$(need Zelvabar)
            shoot zelvabar-info "$info"
            close_window Zelvabar
        fi
        kill "$app" && wait "$app" || true
        app=
    done
}

# The queue page, on a data folder of its own and a second start of the program: two messages
# delivered to the local Kannel (tests/queue/kannel_peer), one failed at a closed port, two planned
# for later of which one is switched off; one sent message opened. Then the context menu of a
# pending message and the delete-old dialog from the sent root's menu. The rows are clicked where
# the tree draws them: 18 pixels each, the first at y 70 of the window, with the default font.
schermate_coda() {
    local peer="$build/tests/queue/kannel_peer" dati="$work/coda" porta kannel main riga
    [ -x "$peer" ] || { echo "$peer is not built: the queue pictures need the tests" >&2; return 1; }
    if [ -n "$app" ]; then
        kill "$app" 2>/dev/null || true
        wait "$app" 2>/dev/null || true
        app=
    fi
    mkdir -p "$dati" "$work/kannel"
    "$peer" "$work/kannel" "$work/ricevuti.txt" >"$work/kannel.out" 2>&1 &
    kannel=$!
    xs_wait 20 grep -q '^porta ' "$work/kannel.out" || { echo "Kannel did not come up" >&2; kill "$kannel"; return 1; }
    porta=$(awk '/^porta / {print $2}' "$work/kannel.out")
    cd "$dati"
    printf '1.4\r\n[Kannel]\r\n#mode=HTTPGET\r\n#address=127.0.0.1\r\n#port=%s\r\n#page=cgi-bin/sendsms\r\n' "$porta" \
        >settings.cfg
    printf '#okstring=Accepted for delivery\r\n#chars=160\r\nusername=tester\r\npassword=segreta\r\n' >>settings.cfg
    printf 'to=<natpref><numero>\r\ncharset=windows-1252\r\ntext=<testo>\r\n' >>settings.cfg
    printf '[Spento]\r\n#mode=HTTPGET\r\n#address=127.0.0.1\r\n#port=9\r\n#page=send\r\n#okstring=OK\r\n' >>settings.cfg
    printf '#chars=160\r\ntext=<testo>\r\n' >>settings.cfg
    "$cli" phonebook add --name "Anna Bianchi" --intpref 39 --oppref 347 --number 1234567 >/dev/null
    "$cli" queue add --provider Kannel --to "Anna Bianchi,39,347,1234567" --subject Auguri \
        "Buon compleanno! Ci vediamo stasera alle otto." >/dev/null
    "$cli" queue add --provider Kannel --to "Bruno Rossi,39,333,7654321" "Il treno arriva alle 18:40." >/dev/null
    "$cli" queue add --provider Spento --to "Carla Verdi,41,79,5551234" "Domani non ci sono." >/dev/null
    "$cli" queue add --provider Kannel --to "Dario Neri,39,340,1112223" --at "2030-06-01 09:30" \
        --subject Promemoria "Riunione spostata alle dieci." >/dev/null
    "$cli" queue add --provider Kannel --to "Elena Gialli,39,348,9998887" --at "2030-06-01 10:00" \
        "Porta i documenti, per favore." >/dev/null
    "$program" >"$work/app-coda.log" 2>&1 &
    app=$!
    main=$(need "Brevomatrix ver 1.4")
    xdotool windowactivate --sync "$main"
    sleep 0.5
    xdotool key ctrl+Tab
    sleep 0.5
    xdotool key Home Right
    sleep 0.3
    xdotool key F3
    # The failed delivery says so in a box: answered as the user would.
    xs_wait 20 xs_window Errore && xdotool windowactivate --sync "$(xs_window Errore)" key Return
    xs_wait 20 test -s "$work/ricevuti.txt"
    sleep 1
    xdotool windowactivate --sync "$main"
    riga() { echo $((70 + 18 * $1)); }
    # Pending: Carla (failed), Dario, Elena; Elena switched off; then the sent root opened.
    xdotool mousemove --window "$main" 110 "$(riga 3)" click --repeat 2 --delay 80 1
    sleep 0.3
    xdotool mousemove --window "$main" 110 "$(riga 4)" click --repeat 2 --delay 80 1
    sleep 0.3
    # The last sent message opened from the keyboard, then the first pending one chosen.
    xdotool key End Right
    xdotool mousemove --window "$main" 110 "$(riga 2)" click 1
    xdotool mousemove --window "$main" 400 "$(riga 12)"
    shoot coda "$main"

    xdotool mousemove --window "$main" 110 "$(riga 2)" click 3
    sleep 0.6
    read -r mx my mw mh < <(xwininfo -id "$main" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width/ {w=$2} /Height/ {h=$2} END {print x, y, w, h}')
    import -window root -crop "$((mw < 700 ? 700 : mw))x$((mh < 420 ? 420 : mh))+${mx}+${my}" +repage "$out/menu-coda.png"
    echo "docs/screenshots/menu-coda.png"
    xdotool key Escape
    sleep 0.3

    # "Elimina i messaggi &precedenti a..." from the sent root's menu.
    xdotool mousemove --window "$main" 110 "$(riga 4)" click 3
    sleep 0.6
    xdotool key p
    shoot elimina-vecchi "$(need "Elimina i messaggi più vecchi")"
    xdotool key Escape
    sleep 0.3
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=
    kill "$kannel" 2>/dev/null || true
    wait "$kannel" 2>/dev/null || true
}
# The English pictures in docs/screenshots/en/, from a program of its own in an English session
# (LANGUAGE=en LANG=en_US.UTF-8) on a data folder of its own: the two pages of the main window,
# each popup of the menu bar, the queue tree's menu opened from the keyboard (the Menu key), and
# the desktop bar docked at the top with its menu.
schermate_inglesi() {
    local dati="$work/inglese" en="$out/en" ini="$XDG_CONFIG_HOME/Brevomatrix/registry.ini" main i lettera
    local mx my mw mh
    if [ -n "$app" ]; then
        kill "$app" 2>/dev/null || true
        wait "$app" 2>/dev/null || true
        app=
    fi
    mkdir -p "$dati" "$en"
    cp "$src/resources/settings.cfg" "$dati/"
    cd "$dati"
    "$cli" phonebook add --name "Anna Bianchi" --description "office" --intpref 39 --oppref 347 --number 1234567 >/dev/null
    "$cli" phonebook add --name "Bruno Rossi" --intpref 39 --oppref 333 --number 7654321 >/dev/null
    # The bar docked at the top, always on top.
    sed -i '/Preferenze\\StripOpz=/d' "$ini"
    sed -i "/^\[Software\]/a Brevomatrix\\\\Preferenze\\\\StripOpz=dword:$(printf '%08x' $((1 + 4 + 16)))" "$ini"
    LANGUAGE=en LANG=en_US.UTF-8 "$program" >"$work/app-en.log" 2>&1 &
    app=$!
    main=$(need "Brevomatrix ver 1.4")
    xs_wait 5 xs_window Error && xdotool windowactivate --sync "$(xs_window Error)" key Return
    xdotool windowactivate --sync "$main"
    sleep 0.5
    shoot en/main "$main"
    read -r mx my mw mh < <(xwininfo -id "$main" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width/ {w=$2} /Height/ {h=$2} END {print x, y, w, h}')
    # Each popup of the menu bar by its English mnemonic, numbered by its place; "&Queue" from the
    # queue page, where its commands are enabled.
    menu_en() { # menu_en KEY NUMBER
        xdotool key "alt+$1"
        sleep 0.6
        import -window root -crop "$((mw < 700 ? 700 : mw))x$((mh < 420 ? 420 : mh))+${mx}+${my}" +repage "$en/menu-$2.png"
        echo "docs/screenshots/en/menu-$2.png"
        xdotool key Escape Escape
        sleep 0.3
    }
    i=0
    for lettera in m e p q c question; do
        [ "$lettera" = q ] || menu_en "$lettera" "$i"
        i=$((i + 1))
    done
    xdotool key ctrl+Tab
    sleep 0.5
    menu_en q 3
    xdotool key Home Right Down
    sleep 0.3
    shoot en/coda "$main"
    xdotool key Menu
    sleep 0.6
    import -window root -crop "$((mw < 700 ? 700 : mw))x$((mh < 420 ? 420 : mh))+${mx}+${my}" +repage "$en/menu-coda.png"
    echo "docs/screenshots/en/menu-coda.png"
    xdotool key Escape
    sleep 0.3
    import -window root -crop 1024x33+0+0 +repage "$en/zelvabar.png"
    echo "docs/screenshots/en/zelvabar.png"
    xdotool mousemove 600 16 click 3
    sleep 0.5
    xdotool key Up Right
    sleep 0.4
    import -window root -crop 1024x260+0+0 +repage "$en/zelvabar-menu.png"
    echo "docs/screenshots/en/zelvabar-menu.png"
    xdotool key Escape Escape
    sleep 0.3
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=
}
schermate_coda
# Last: it leaves the bar switched on in the preferences.
zelvabar_shots
# The dialogs and the sheet's pages once more under an English session, into docs/screenshots/en/,
# reached by the English menu keys.
schermate_inglesi_dialoghi() {
    local main login help sheet salva domanda
    [ -n "$app" ] && { kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; app=; }
    mkdir -p "$out/en" "$work/en/dati"
    # A first run of its own, as the Italian pictures' was: the same options, gateway and places.
    cp "$src/resources/settings.cfg" "$work/en/dati/"
    cd "$work/en/dati"
    "$cli" phonebook add --name "Anna Bianchi" --intpref 39 --oppref 347 --number 1234567 >/dev/null
    XDG_CONFIG_HOME="$work/en/.config" LANGUAGE=en LANG=en_US.UTF-8 LC_ALL= "$program" >"$work/app-en.log" 2>&1 &
    app=$!
    main=$(need "Brevomatrix ver 1.4")
    xdotool windowactivate --sync "$main"
    sleep 0.5
    pagine_foglio Settings en/
    # F1 from the sheet, as in Italian: the English help beside it.
    xdotool key F1
    help=$(need "Brevomatrix Help")
    xdotool windowsize "$help" 500 620
    xdotool windowmove "$help" 515 70
    sleep 1
    import -window root "$out/en/guida-con-preferenze.png"
    echo "docs/screenshots/en/guida-con-preferenze.png"
    close_window "Brevomatrix Help"
    xdotool windowactivate --sync "$sheet"
    xdotool key Escape
    sleep 0.5
    xdotool windowactivate --sync "$main"
    xdotool key alt+m
    sleep 0.3
    xdotool key Left Down Return
    shoot en/info "$(need "About Brevomatrix")"
    close_window "About Brevomatrix"
    xdotool windowactivate --sync "$main"
    sleep 0.5
    xdotool key F1
    help=$(need "Brevomatrix Help")
    sleep 1
    shoot en/guida "$help"
    close_window "Brevomatrix Help"
    xdotool windowactivate --sync "$main"
    sleep 0.3
    xdotool key F2
    shoot en/contatto "$(need "Add a new contact")"
    close_window "Add a new contact"
    xdotool windowactivate --sync "$main"
    sleep 0.3
    # The composition page with a text of three parts for every contact ("&Phone book", "&Select all
    # contacts").
    xdotool key alt+s Tab
    xdotool type --delay 5 'See you all tomorrow evening at eight in front of the Odeon cinema in Piazza Duomo for the premiere: whoever comes first buys the tickets for everybody and keeps the seats in the middle rows. After the film we go for dinner at the little restaurant behind the church, the one with the garden, where the cook makes the pumpkin tortelli that Carla and Bruno like so much. Bring an umbrella, rain is forecast.'
    xdotool key alt+p
    sleep 0.3
    xdotool key s Return
    shoot en/composizione "$main"
    # A file dialog with Qt's own English texts: "&Phone book", "Sa&ve the phone book".
    xdotool windowactivate --sync "$main"
    sleep 0.3
    xdotool key alt+p
    sleep 0.3
    xdotool key v
    salva=$(need "Save As")
    sleep 0.5
    shoot en/file-salva "$salva"
    close_window "Save As"
    xdotool windowactivate --sync "$main"
    sleep 0.3
    # Queuing asks for the login, as there is a text and every contact is selected.
    xdotool key alt+v Return
    login=$(need "Set Login and Password for Esempio GET")
    xdotool windowactivate --sync "$login"
    xdotool type --delay 20 'anna.bianchi'
    xdotool key Tab
    xdotool type --delay 20 'segreta'
    shoot en/login "$login"
    xdotool key Escape
    sleep 0.5
    # The tray menu while the window is hidden, then the Yes/No box of its last item ("Close
    # Brevomatrix"); Escape answers No.
    menu_tray en/menu-tray
    xdotool key Up Return
    domanda=$(need "Do you really want to close me.")
    shoot en/domanda "$domanda"
    xdotool windowactivate --sync "$domanda"
    xdotool key Escape
    sleep 0.5
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=
}
schermate_inglesi
schermate_inglesi_dialoghi
# The two runs on a headless Weston, from the Wayland session's test: through XWayland with the
# bar docked, and native with the bar an ordinary window.
BREVO_SOURCE_DIR="$src" BREVO_SCREENSHOTS="$out" ASAN_OPTIONS=detect_leaks=0 bash "$src/tests/shell/desktop/tst_wayland.sh" \
    "$program" "$build/tests/shell/widgets/tst_maindlg" "$build/tests/shell/annuncia_strut"
