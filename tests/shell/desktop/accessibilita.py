#!/usr/bin/python3
"""The program's windows as a screen reader sees them, through AT-SPI.

Usage: accessibilita.py APP WINDOW... [--names NAME...]
       accessibilita.py APP --focus NAME   (gives the focus to the showing control NAME)

Finds the application APP on the accessibility bus, walks the showing part of each top-level
window whose name is one of WINDOW (every page of a window with page tabs, each tab pressed as a
screen reader presses it) and prints every showing control that takes
the focus with its name and description. Exit 1 when such a control has no name, when a WINDOW is
not found, or when one of the NAMEs (after --names) is no control's name.
"""
import subprocess
import sys
import time

import pyatspi

# The roles a user acts on; a label, a panel or a filler that takes the focus is Qt's business.
CONTROLS = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST,
    pyatspi.ROLE_PAGE_TAB_LIST, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_SLIDER, pyatspi.ROLE_DATE_EDITOR,
    pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_MENU_BAR,
}
# Their rows and cells are the data, named by what they hold.
DATA = {pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_COMBO_BOX}


def find_app(name, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            if a is not None and (a.name or "").lower() == name.lower():
                return a
        time.sleep(0.3)
    return None


def label_of(o):
    """The text of the label that names o (its buddy, for Qt), or ""."""
    for rel in o.getRelationSet():
        if rel.getRelationType() == pyatspi.RELATION_LABELLED_BY and rel.getNTargets() > 0:
            return rel.getTarget(0).name or ""
    return ""


def walk(o, out, depth=0):
    try:
        role, name, states = o.getRole(), o.name or "", o.getState()
        desc = o.description or ""
        label = label_of(o)
    except Exception:  # a widget gone while walked
        return
    if not states.contains(pyatspi.STATE_SHOWING) and depth > 0:
        return
    control = role in CONTROLS and states.contains(pyatspi.STATE_FOCUSABLE)
    if control:
        out.append((o.getRoleName(), name, label, desc, depth))
    if role in DATA:
        return
    for i in range(o.childCount):
        walk(o.getChildAtIndex(i), out, depth + 1)


def focus(o, name):
    try:
        if not o.getState().contains(pyatspi.STATE_SHOWING):
            return False
        if o.getRole() in CONTROLS and o.name == name:
            component = o.queryComponent()
            component.grabFocus()
            time.sleep(0.3)
            if o.getState().contains(pyatspi.STATE_FOCUSED):
                return True
            # Not every Qt control takes the focus that way: a click in its middle does.
            x, y, w, h = component.getExtents(pyatspi.DESKTOP_COORDS)
            subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)
            time.sleep(0.3)
            return o.getState().contains(pyatspi.STATE_FOCUSED)
            # Not every Qt control takes the focus that way: a click at its top left does.
            x, y, _, _ = component.getExtents(pyatspi.DESKTOP_COORDS)
            subprocess.run(["xdotool", "mousemove", str(x + 4), str(y + 4), "click", "1"], check=True)
            return True
        return any(focus(o.getChildAtIndex(i), name) for i in range(o.childCount))
    except Exception:
        return False


def tab_lists(o, out):
    try:
        if o.getRole() == pyatspi.ROLE_PAGE_TAB_LIST:
            out.append(o)
            return
        for i in range(o.childCount):
            tab_lists(o.getChildAtIndex(i), out)
    except Exception:
        pass


def main():
    args = sys.argv[1:]
    names = []
    if "--names" in args:
        i = args.index("--names")
        args, names = args[:i], args[i + 1:]
    app_name, windows = args[0], args[1:]
    app = find_app(app_name)
    if app is None:
        print(f"FAIL: no application {app_name!r} on the accessibility bus")
        return 1
    if windows[:1] == ["--focus"]:
        for i in range(app.childCount):
            if focus(app.getChildAtIndex(i), windows[1]):
                return 0
        print(f"FAIL: no showing control {windows[1]!r}")
        return 1
    faults, seen = [], set()
    for title in windows:
        frame = None
        for i in range(app.childCount):
            w = app.getChildAtIndex(i)
            if w is not None and w.name == title:
                frame = w
        if frame is None:
            there = [app.getChildAtIndex(i).name for i in range(app.childCount)]
            faults.append(f"no window {title!r} among {there}")
            continue
        lists = []
        tab_lists(frame, lists)
        tabs = [lists[0].getChildAtIndex(i) for i in range(lists[0].childCount)] if lists else [None]
        tabs = [t for t in tabs if t is None or t.getRole() == pyatspi.ROLE_PAGE_TAB]
        for page, tab in enumerate(tabs):
            if tab is not None:
                # Qt's tab list has no selection to set; its tabs are pressed.
                tab.queryAction().doAction(0)
                time.sleep(0.5)
            found = []
            walk(frame, found)
            print(f"== {title}" + (f", page {page + 1}" if tab is not None else ""))
            for role, name, label, desc, depth in found:
                print("  " * depth + f"{role} {name!r}" + (f" labelled {label!r}" if label else "") +
                      (f" ({desc})" if desc else ""))
                seen.update({name, label.rstrip(":")})
                # Qt names a combo box by its current item and leaves its name to the label that
                # points at it, as screen readers expect on this desktop: a combo box needs one.
                combo = role == "combo box"
                if not (label if combo else name).strip():
                    what = "a label" if combo else "a name"
                    faults.append(f"{title}: a {role} {name!r} without {what}" + (f" (described {desc!r})" if desc else ""))
    for n in names:
        if n not in seen:
            faults.append(f"no control named {n!r}")
    for f in faults:
        print("FAIL:", f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
