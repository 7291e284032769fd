#!/usr/bin/env bash
# The Debian package of the build folder (cpack -G DEB): its control fields,
# lintian without errors, then dpkg -i, the installed game's --version and a
# headless boot to the title from another folder, and dpkg -r leaving none
# of its files behind. Installing needs root: otherwise the test is skipped
# (exit 77), saying so.
#
#   deb_test.sh BUILD_DIR VERSION
set -euo pipefail
build="$1"
version="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/boot.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

if [[ $(id -u) -ne 0 ]]; then
    echo "SKIPPED: installing the package with dpkg -i needs root"
    exit 77
fi
if dpkg-query -W -f='${Status}' nekonazo 2>/dev/null | grep -q "install ok installed"; then
    echo "SKIPPED: a nekonazo package is installed on this machine already; the test leaves it be"
    exit 77
fi

tmp="$(mktemp -d)"
installed=no
cleanup() {
    if [[ $installed == yes ]]; then dpkg -r nekonazo > /dev/null 2>&1 || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT

(cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg") > "$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log"; fail "cpack -G DEB failed"; }
deb="$(ls "$tmp"/pkg/nekonazo_"$version"_*.deb)"

field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == nekonazo && "$(field Version)" == "$version" ]] || fail "package $(field Package) $(field Version)"
[[ "$(field Section)" == games ]] || fail "section $(field Section)"
depends="$(field Depends)"
[[ "$depends" == *fonts-noto-cjk* ]] || fail "no font package in Depends: $depends"
# The libraries' packages, which shlibdeps found.
for lib in libsdl2-2.0-0 libstdc++6 libc6; do
    tr ',' '\n' <<< "$depends" | sed 's/^ *//; s/[ (].*//' | grep -qx -- "$lib" || fail "no $lib in Depends: $depends"
done

lintian --fail-on error "$deb" > "$tmp/lintian.log" 2>&1 || { cat "$tmp/lintian.log"; fail "lintian found errors"; }
echo "lintian says:"
sed 's/^/  /' "$tmp/lintian.log"

dpkg -i "$deb" > "$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log"; installed=yes; fail "dpkg -i failed"; }
installed=yes
[[ "$(command -v nekonazo)" == /usr/bin/nekonazo ]] || fail "nekonazo is not /usr/bin/nekonazo"
[[ "$(cd / && nekonazo --version)" == "nekonazo $version" ]] || fail "--version is not $version"
boot_to_title nekonazo "$tmp/run" || fail "the installed package did not boot to the title"

dpkg-query -L nekonazo > "$tmp/files.txt"
dpkg -r nekonazo > "$tmp/dpkg-r.log" 2>&1 || { cat "$tmp/dpkg-r.log"; fail "dpkg -r failed"; }
installed=no
if dpkg-query -W -f='${Status}' nekonazo 2>/dev/null | grep -q "installed"; then
    fail "still known to dpkg: $(dpkg-query -W -f='${Status}' nekonazo)"
fi
for path in /usr/bin/nekonazo /usr/games/nekonazo /usr/share/nekonazo /usr/share/applications/com.mikanlantern.nekonazo.desktop \
            /usr/share/man/man6/nekonazo.6.gz; do
    [[ ! -e "$path" ]] || fail "$path is left after dpkg -r"
done
while read -r f; do
    [[ ( -d "$f" && ! -L "$f" ) || ( ! -e "$f" && ! -L "$f" ) ]] || fail "$f is left after dpkg -r"
done < "$tmp/files.txt"
echo "the package installed, ran and was removed"
