#!/usr/bin/python3
"""The translations against the sources.

Usage: traduzioni.py check SOURCE_DIR LUPDATE   (the test: exit 1 on a fault)
       traduzioni.py update SOURCE_DIR LUPDATE  (rewrites translations/*.ts from the sources)

check runs lupdate over the translated rooms and windows into a copy of every translations/*.ts and fails
when the copy differs from the file kept in the repo in what it asks (a text of the sources
missing, one no longer there), when an entry is unfinished or empty, or when a translation
drops or invents a placeholder (%1, %n) of its source.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# The rooms whose texts are translated; the windows follow in their own step.
ROOMS = ["cli", "records", "providers", "delivery", "shell", "queue", "desktopbar"]

# The windows, each with its sources and its Designer form: the main window, its pages, the
# phone-book list, the desktop bar, the preferences sheet and its pages, the dialogs, the tray icon,
# the status bar and the program's start.
WINDOWS = [
    "shell/widgets/CConfig*",
    "shell/widgets/CLoginDlg.*",
    "shell/widgets/CAboutDlg.*",
    "shell/widgets/AnnouncementDialog.*",
    "shell/widgets/TrayIcon.*",
    "shell/widgets/CInfoStatusBar.*",
    "shell/widgets/CredentialsMenu.*",
    "shell/widgets/CHiddenOwnerDlg.*",
    "shell/widgets/CStaticLink.*",
    "shell/widgets/HelpDialog.*",
    "phonebook/widgets/CContattoDlg.*",
    "desktopbar/widgets/CStripInfoDlg.*",
    "queue/widgets/CEliminaVecchiDlg.*",
    "shell/widgets/CMainDlg.*",
    "shell/widgets/CMainApp.*",
    "shell/widgets/TaskbarState.*",
    "shell/widgets/interfaces/*",
    "composition/widgets/*",
    "queue/widgets/CCodaPage.*",
    "queue/widgets/QueueModel.*",
    "queue/widgets/CCodaTree.*",
    "queue/widgets/StateImages.*",
    "phonebook/widgets/CRubricaList.*",
    "desktopbar/widgets/CStripDlg.*",
    "desktopbar/widgets/CAppBarDlg.*",
    "desktopbar/widgets/RecipientModel.*",
    "app/*",
]


def sources(root):
    out = []
    for room in ROOMS:
        for ext in ("cpp", "h"):
            out += sorted(glob.glob(os.path.join(root, "src", room, "*." + ext)))
    for pattern in WINDOWS:
        found = sorted(f for f in glob.glob(os.path.join(root, "src", pattern)) if f.endswith((".cpp", ".h", ".ui")))
        if not found:
            raise SystemExit(f"no sources for {pattern}")
        out += found
    return out


def lupdate(tool, root, ts):
    subprocess.run([tool, "-silent", "-no-obsolete", "-locations", "none", "-no-ui-lines",
                    *sources(root), "-ts", ts], check=True)


def entries(ts):
    out = {}
    for ctx in ET.parse(ts).getroot().iter("context"):
        name = ctx.findtext("name")
        for m in ctx.iter("message"):
            key = (name, m.findtext("source"), m.findtext("comment"))
            t = m.find("translation")
            forms = [f.text or "" for f in t.iter("numerusform")] if m.get("numerus") == "yes" else [t.text or ""]
            out[key] = (t.get("type"), forms, m.get("numerus") == "yes")
    return out


def placeholders(s):
    return sorted(set(re.findall(r"%(?:\d+|n)", s)))


def check(root, tool):
    faults = []
    files = sorted(glob.glob(os.path.join(root, "translations", "brevomatrix_*.ts")))
    if not files:
        faults.append("no translations/brevomatrix_*.ts")
    with tempfile.TemporaryDirectory() as tmp:
        for ts in files:
            name = os.path.basename(ts)
            copy = os.path.join(tmp, name)
            shutil.copy(ts, copy)
            lupdate(tool, root, copy)
            kept, fresh = entries(ts), entries(copy)
            for key in fresh.keys() - kept.keys():
                faults.append(f"{name}: [{key[0]}] missing: {key[1]!r}")
            for key in kept.keys() - fresh.keys():
                faults.append(f"{name}: [{key[0]}] no longer in the sources: {key[1]!r}")
            for key, (kind, forms, numerus) in fresh.items():
                if kind in ("unfinished", "vanished", "obsolete") or not all(f.strip() for f in forms):
                    faults.append(f"{name}: [{key[0]}] not translated: {key[1]!r}")
                    continue
                want = placeholders(key[1])
                for f in forms:
                    got = placeholders(f)
                    # A singular form may say "one" instead of %n.
                    if numerus and "%n" not in got:
                        got = sorted(set(got) | {"%n"})
                    if got != want:
                        faults.append(f"{name}: [{key[0]}] placeholders {got} for {want}: {key[1]!r}")
    for f in faults:
        print("FAIL:", f)
    return 1 if faults else 0


def main():
    what, root, tool = sys.argv[1:4]
    if what == "update":
        for ts in glob.glob(os.path.join(root, "translations", "brevomatrix_*.ts")):
            lupdate(tool, root, ts)
        return 0
    return check(root, tool)


if __name__ == "__main__":
    sys.exit(main())
