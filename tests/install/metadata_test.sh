#!/usr/bin/env bash
# The menu entry and the AppStream metadata pass Debian's validators
# (desktop-file-validate, appstreamcli validate), name each other and the
# icon the build renders, and each screenshot is one of the game's golden
# pictures at the size the metadata gives.
#
#   metadata_test.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
src="$1"
build="$2"
version="$3"
fail() { echo "FAIL: $*" >&2; exit 1; }
desktop="$src/dist/com.mikanlantern.nekonazo.desktop"
metainfo="$build/dist/com.mikanlantern.nekonazo.metainfo.xml"

desktop-file-validate "$desktop" || fail "desktop-file-validate refused the menu entry"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli refused the metadata"

grep -qx 'Categories=Game;LogicGame;' "$desktop" || fail "the menu entry is not in Game;LogicGame;"
for key in 'Name' 'Name\[ja\]' 'Comment' 'Comment\[ja\]'; do
    grep -q "^$key=." "$desktop" || fail "the menu entry has no $key"
done
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" ||
    fail "the metadata does not launch $(basename "$desktop")"
icon="$(sed -n 's/^Icon=//p' "$desktop")"
[[ -f "$build/dist/icons/scalable/apps/$icon.svg" && -f "$build/dist/icons/48x48/apps/$icon.png" ]] ||
    fail "the icon $icon is not rendered by the build"
grep -q "<release version=\"$version\"" "$metainfo" || fail "no release $version in the metadata"

shots=0
while read -r w h name; do
    shots=$((shots + 1))
    picture="$src/tests/golden/ref/$name"
    [[ -f "$picture" ]] || fail "the screenshot $name is no golden picture"
    [[ "$(identify -format '%wx%h' "$picture")" == "${w}x${h}" ]] ||
        fail "the screenshot $name is $(identify -format '%wx%h' "$picture"), the metadata says ${w}x${h}"
done < <(sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">https://[^<]*/\([^/<]*\)</image>.*|\1 \2 \3|p' "$metainfo")
((shots > 0)) || fail "the metadata has no screenshot"
echo "both validators pass; $shots screenshots are golden pictures"
