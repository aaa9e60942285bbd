#!/usr/bin/env bash
# Installs the build into a private DESTDIR and checks what a Debian desktop reads of it: the files
# in their places, the menu entry, the AppStream metadata and the manual pages.
# Usage: tst_install.sh BUILD_DIR
set -uo pipefail
build=$1
for tool in desktop-file-validate appstreamcli man groff; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool missing (scripts/deps.sh test)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; bad "cmake --install"; exit 1; }
root=$work/root/usr

expect=(bin/brevomatrix bin/brevomatrix-cli
        share/applications/brevomatrix.desktop
        share/metainfo/org.example.brevomatrix.metainfo.xml
        share/man/man1/brevomatrix.1 share/man/man1/brevomatrix-cli.1
        share/brevomatrix/settings.cfg share/doc/brevomatrix/guida/index.html
        share/doc/brevomatrix/guida/en/index.html
        share/icons/hicolor/scalable/apps/brevomatrix.svg)
for s in 16 22 24 32 48 64 128 256; do expect+=("share/icons/hicolor/${s}x${s}/apps/brevomatrix.png"); done
for f in "${expect[@]}"; do [ -s "$root/$f" ] || bad "missing $f"; done
for f in bin/brevomatrix bin/brevomatrix-cli; do [ -x "$root/$f" ] || bad "$f not executable"; done
# Each size is what its folder says: a theme picks icons by folder, never by looking.
if command -v identify >/dev/null; then
    for s in 16 22 24 32 48 64 128 256; do
        got=$(identify -format '%wx%h' "$root/share/icons/hicolor/${s}x${s}/apps/brevomatrix.png")
        [ "$got" = "${s}x${s}" ] || bad "icon ${s}x${s} is $got"
    done
fi
/usr/bin/python3 -c 'import sys, xml.etree.ElementTree as e; r = e.parse(sys.argv[1]).getroot(); sys.exit(r.tag != "{http://www.w3.org/2000/svg}svg")' \
    "$root/share/icons/hicolor/scalable/apps/brevomatrix.svg" || bad "the scalable icon is not an SVG document"
cmp -s "$root/share/brevomatrix/settings.cfg" "$BREVO_SOURCE_DIR/resources/settings.cfg" ||
    bad "installed settings.cfg differs from resources/settings.cfg"
for page in guida/index.html guida/en/index.html; do
    cmp -s "$root/share/doc/brevomatrix/$page" "$BREVO_SOURCE_DIR/resources/$page" ||
        bad "installed help $page differs from resources/$page"
done

desktop=$root/share/applications/brevomatrix.desktop
out=$(desktop-file-validate "$desktop" 2>&1) || bad "desktop-file-validate: $out"
[ -z "$out" ] || bad "desktop-file-validate says: $out"
for key in 'Name=' 'Comment\[it\]=' 'GenericName\[it\]=' 'Categories=Network;Telephony;' \
           'StartupWMClass=Brevomatrix' 'Icon=brevomatrix' 'Exec=brevomatrix '; do
    grep -q "^$key" "$desktop" || bad "desktop entry lacks $key"
done
# The class the window really carries (checked with xprop under Xvfb) is the application name.
grep -q 'setApplicationName(QStringLiteral("Brevomatrix"))' "$BREVO_SOURCE_DIR/src/app/main.cpp" ||
    bad "the program's application name no longer matches StartupWMClass"

out=$(appstreamcli validate --no-net --explain "$root/share/metainfo/org.example.brevomatrix.metainfo.xml" 2>&1) ||
    bad "appstreamcli validate: $out"
grep -q '<release version="[0-9]' "$root/share/metainfo/org.example.brevomatrix.metainfo.xml" ||
    bad "metainfo has no configured release version"
# Each screenshot named in the metadata exists in docs/screenshots/.
for shot in $(grep -o 'screenshots/[a-z0-9-]*\.png' "$root/share/metainfo/org.example.brevomatrix.metainfo.xml"); do
    [ -s "$BREVO_SOURCE_DIR/docs/$shot" ] || bad "metainfo names docs/$shot, which does not exist"
done

for page in brevomatrix brevomatrix-cli; do
    f=$root/share/man/man1/$page.1
    warn=$(groff -man -ww -z -Tutf8 "$f" 2>&1)
    [ -z "$warn" ] || bad "groff warns on $page.1: $warn"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$f" 2>"$work/man.err") || bad "man -l $page.1 failed"
    [ ! -s "$work/man.err" ] || bad "man -l $page.1 warns: $(cat "$work/man.err")"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT 'EXIT STATUS' EXAMPLES; do
        grep -q "^$section" <<<"$text" || bad "$page.1 has no $section section"
    done
done
grep -q 'XDG_DATA_HOME/brevomatrix' "$root/share/man/man1/brevomatrix.1" || bad "brevomatrix.1 omits the data folder"

# The installed program answers on a terminal without a display.
bin=$root/bin/brevomatrix
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin" --help >"$work/help" 2>&1 ||
    bad "installed brevomatrix --help failed"
grep -q -- '--dir' "$work/help" || bad "--help omits --dir"

# A new data folder is seeded from the installed sample beside the program (here inside DESTDIR),
# not from the copy built in: a distribution's edited sample is the one users get.
echo "; campione installato" >>"$root/share/brevomatrix/settings.cfg"
mkdir "$work/dati" "$work/home"
(cd "$work" && HOME="$work/home" XDG_RUNTIME_DIR="$work/home" QT_QPA_PLATFORM=offscreen \
    timeout 10 "$bin" --dir "$work/dati") >"$work/run.log" 2>&1
rc=$?
[ $rc -eq 124 ] || bad "installed program offscreen: exit $rc, $(cat "$work/run.log")"
cmp -s "$work/dati/settings.cfg" "$root/share/brevomatrix/settings.cfg" ||
    bad "the new folder was not seeded from the installed settings.cfg"

# The modules the programs open at run time sit where the installed programs look for them: the tool
# asked to store a password on a session bus that is not there opens the keyring's module, which
# then says that there is no keyring, and the password is sealed.
modules=$(find "$root" -path '*/brevomatrix/brevomatrix-*.so' | wc -l)
[ "$modules" -eq 2 ] || bad "$modules of the 2 modules installed"
mkdir "$work/dati2" "$work/home2"
echo segreto | (cd "$work" && env HOME="$work/home2" XDG_CONFIG_HOME="$work/home2/config" \
    XDG_DATA_HOME="$work/home2/data" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/nessun-bus" LD_DEBUG=files \
    timeout 60 "$root/bin/brevomatrix-cli" --dir "$work/dati2" credentials set Blu --login mario --password-stdin) \
    >"$work/cli.out" 2>"$work/cli.err" || bad "installed brevomatrix-cli credentials set failed: $(grep -v ': *file=' "$work/cli.err")"
grep -Eq "file=$root/lib/([^/]*/)?brevomatrix/brevomatrix-keyring.so \[0\]; +dynamically loaded by" "$work/cli.err" ||
    bad "the installed tool did not open its keyring module: $(grep 'keyring' "$work/cli.err")"

[ $fail -eq 0 ] && echo "install tree OK"
exit $fail
