#!/usr/bin/env bash
# Builds the Debian package from the working tree with debhelper and checks it with lintian.
# Usage: scripts/package.sh [OUTDIR]   (default: build-deb). The last line printed is the .deb's path.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

out=$(realpath -m "${1:-build-deb}")
version=$(sed -n 's/^project(Brevomatrix VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
changelog=$(dpkg-parsechangelog -l debian/changelog -S Version)
if [ "$version" != "$changelog" ]; then
    echo "package.sh: debian/changelog is at $changelog, the project at $version: add a changelog entry" >&2
    exit 1
fi

# dpkg-buildpackage writes beside the source folder: a copy of the tracked and new files, inside $out.
src="$out/brevomatrix-$version"
rm -rf "$src"
mkdir -p "$src"
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
    [ -e "$f" ] && printf '%s\0' "$f"
done | xargs -0 cp --parents -t "$src"
rm -f "$out"/brevomatrix_"$version"_*.deb "$out"/brevomatrix-dbgsym_"$version"_*.deb

echo "== dpkg-buildpackage ($src)"
(cd "$src" && DEB_BUILD_OPTIONS="parallel=${BREVO_JOBS:-6} noautodbgsym" \
    dpkg-buildpackage -b -us -uc --no-pre-clean >"$out/build.log" 2>&1) || {
    tail -40 "$out/build.log" >&2
    echo "package.sh: dpkg-buildpackage failed, the whole log is $out/build.log" >&2
    exit 1
}
deb=$(ls "$out"/brevomatrix_"$version"_*.deb)

echo "== lintian"
# Errors fail the build; warnings and notes are shown.
lintian --fail-on error --info "$deb" | tee "$out/lintian.log" || {
    echo "package.sh: lintian found errors" >&2
    exit 1
}
echo "== contents"
dpkg-deb -f "$deb" Package Version Depends Recommends
echo "$deb"
