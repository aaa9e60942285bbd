#!/usr/bin/python3
"""The accessible tree of one window of the program, as a screen reader reads it over AT-SPI.

Usage: accessibilita.py APP TITLE [--strict] [--names]
Prints every control that is showing and takes the focus but has no accessible name, with its
role and its path from the window. --strict: exit 1 when there is one. --names: prints the names
of the window's showing objects too, one a line after "name:". Exit 2: no such window.
"""
import sys
import time

import pyatspi


def finestra(app_name, titolo, attesa=20):
    fine = time.time() + attesa
    while time.time() < fine:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if not app or app.name.lower() != app_name.lower():
                continue
            for j in range(app.childCount):
                w = app.getChildAtIndex(j)
                if w and w.name == titolo and w.getState().contains(pyatspi.STATE_SHOWING):
                    return w
        time.sleep(0.3)
    return None


def visita(o, percorso, senza_nome, nomi):
    try:
        ruolo = o.getRoleName()
        nome = o.name or ""
        stato = o.getState()
    except Exception:
        return
    if not stato.contains(pyatspi.STATE_SHOWING):
        return
    qui = f"{percorso}/{ruolo}" + (f"[{nome}]" if nome else "")
    if nome:
        nomi.append(nome)
    if stato.contains(pyatspi.STATE_FOCUSABLE) and not nome.strip():
        senza_nome.append(f"{ruolo} at {percorso or '/'}")
    for i in range(o.childCount):
        visita(o.getChildAtIndex(i), qui, senza_nome, nomi)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    strict = "--strict" in sys.argv
    app_name, titolo = args
    w = finestra(app_name, titolo)
    if w is None:
        print(f"no window {titolo!r} in the accessible tree of {app_name}")
        return 2
    senza_nome, nomi = [], []
    visita(w, "", senza_nome, nomi)
    if "--names" in sys.argv:
        for n in nomi:
            print("name:", n)
    for s in senza_nome:
        print(("UNNAMED: " if strict else "info: unnamed: ") + s)
    return 1 if strict and senza_nome else 0


if __name__ == "__main__":
    sys.exit(main())
