#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into a temporary root and checks it as a
# practice would meet it: the installed programs answer without LD_LIBRARY_PATH, the menu entries and the
# AppStream data validate, lintian finds no error.
#   scripts/package-check.sh [BUILD_FOLDER]      (default build-test)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-test}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/praxo_*.deb)
echo "Package: $(basename "$deb")"
dpkg-deb --field "$deb" Depends

tree=$work/root
dpkg-deb -x "$deb" "$tree"
# Neither the build folder nor LD_LIBRARY_PATH may help the installed programs.
run() { env -u LD_LIBRARY_PATH -u DISPLAY -u WAYLAND_DISPLAY "$@"; }
run "$tree/usr/bin/praxo32" --version
run "$tree/usr/bin/drugdesk" --version
# Whole outputs taken first: a reader that stops early must not fail the program with a broken pipe.
help=$(run "$tree/usr/bin/vdl-import" --help) && printf '%s\n' "$help" | sed -n 1,3p
help=$(run "$tree/usr/bin/praxo32" --help) && grep -q -- '--create-demo' <<<"$help"
help=$(run "$tree/usr/bin/drugdesk" --help) && grep -q -- '--import-bdpm' <<<"$help"
test -f "$tree/usr/lib/praxo/dllapi.so"
test -f "$tree/usr/share/praxo/demo/Help/Identité.html"
# The pages share one stylesheet: without it the guide shows unstyled.
test -f "$tree/usr/share/praxo/demo/Help/aide.css"
test -f "$tree/usr/share/praxo/bdpm-sample/CIS_bdpm.txt"
# The installed import builds a drug database from the installed sample files.
PRAXO_HOME=$work/home run "$tree/usr/bin/vdl-import" "$tree/usr/share/praxo/bdpm-sample" "$work/drugs.sqlite" \
    >"$work/import.log" || { cat "$work/import.log"; exit 1; }
test -s "$work/drugs.sqlite"

desktop-file-validate "$tree"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$tree"/usr/share/metainfo/*.metainfo.xml
for page in praxo32 drugdesk vdl-import; do
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$tree/usr/share/man/fr/man1/$page.1.gz" >/dev/null
done
lintian --fail-on error --suppress-tags-from-file /dev/null "$deb"
echo "Package checked."
