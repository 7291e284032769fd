#!/usr/bin/env bash
# cmake --install of the build folder under DESTDIR: every file lands under
# the prefix, the menu entry, icons, metadata and manual page are there, and
# the installed game, its prefix moved elsewhere, boots headless to the
# title from another folder with the assets of its own prefix.
#
#   install_test.sh BUILD_DIR VERSION
set -euo pipefail
build="$1"
version="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/boot.sh"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$tmp/dest" cmake --install "$build" --prefix /opt/nekonazo > "$tmp/install.log" ||
    { cat "$tmp/install.log"; fail "cmake --install failed"; }
outside=$(cd "$tmp/dest" && find . -mindepth 1 ! -path ./opt ! -path ./opt/nekonazo ! -path './opt/nekonazo/*')
[[ -z "$outside" ]] || fail "written outside the prefix: $outside"
prefix="$tmp/dest/opt/nekonazo"

# What the installed game is made of.
[[ -x "$prefix/bin/nekonazo" ]] || fail "no bin/nekonazo"
# The game's assets, and nothing of the build's own bookkeeping.
[[ "$(ls "$prefix/share/nekonazo" | tr '\n' ' ')" == "Images Prefabs Scenes Sounds " ]] ||
    fail "share/nekonazo holds $(ls "$prefix/share/nekonazo" | tr '\n' ' ')"
for part in Images Prefabs Scenes Sounds; do
    diff -r "$build/assets/$part" "$prefix/share/nekonazo/$part" > /dev/null || fail "share/nekonazo/$part is not the build's"
done
for f in share/applications/com.mikanlantern.nekonazo.desktop share/metainfo/com.mikanlantern.nekonazo.metainfo.xml \
         share/icons/hicolor/scalable/apps/nekonazo.svg share/doc/nekonazo/copyright share/doc/nekonazo/changelog.gz; do
    [[ -s "$prefix/$f" ]] || fail "no $f"
done
for size in 16 22 24 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/nekonazo.png"
    [[ -f "$icon" ]] || fail "no ${size}x${size} icon"
    [[ "$(identify -format '%wx%h' "$icon")" == "${size}x${size}" ]] || fail "the ${size}x${size} icon is $(identify -format '%wx%h' "$icon")"
done
man="$prefix/share/man/man6/nekonazo.6.gz"
gzip -t "$man" || fail "the manual page is no gzip file"
zcat "$man" | grep -q '^\.TH NEKONAZO "6"' || fail "the manual page is not in section 6"
zcat "$man" | grep -q "nekonazo $version" || fail "the manual page does not give version $version"
zcat "$man" | grep -q -- '\\-\\-data\\-dir' || fail "the manual page lacks the options of --help"
zcat "$man" | grep -q '^\.SH FILES' || fail "the manual page does not tell where the saves live"

# The prefix moved: the program finds the assets from its own place.
mv "$prefix" "$tmp/moved"
[[ "$(cd / && "$tmp/moved/bin/nekonazo" --version)" == "nekonazo $version" ]] || fail "--version is not $version"
(cd "$tmp/moved" && find . | sort) > "$tmp/before.txt"
boot_to_title "$tmp/moved/bin/nekonazo" "$tmp/run" || fail "the moved install did not boot to the title"
# Playing writes nothing into the prefix.
diff "$tmp/before.txt" <(cd "$tmp/moved" && find . | sort) || fail "the game wrote into its prefix"
# Without its prefix's assets it does not boot: they were the ones it used.
mv "$tmp/moved/share/nekonazo" "$tmp/away"
if boot_to_title "$tmp/moved/bin/nekonazo" "$tmp/run2" > /dev/null 2>&1; then
    fail "booted with its prefix's assets gone: it read another folder"
fi
echo "installed under DESTDIR, moved, booted to the title from another folder"
