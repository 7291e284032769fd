#!/usr/bin/env bash
# The window tells, with --verbose, the picture memory each scene holds once
# its first frame is drawn: the title holds its own page, and the story after
# it holds its own pages and no longer the title's. Each line's total is the
# sum of its entries.
# Usage: pictures_test.sh PROGRAM (KEEP=DIR keeps the run's files there)
set -uo pipefail
bin="$1"
tmp="$(mktemp -d)"
source "$(dirname "$0")/desktop.sh"
trap 'stop_desktop; [ -n "${KEEP:-}" ] && cp -r "$tmp" "$KEEP"; rm -rf "$tmp"' EXIT

# From the first title (past the company's spot) into the opening story.
cat >"$tmp/script.txt" <<'SCRIPT'
until-scene TitleScene
wait 2
tap ButtonPrivacy
frames 2
tap ButtonStart
until-scene MangaScene
wait 0.5
SCRIPT

start_desktop openbox
"$bin" --window 540x960 --mute --verbose --script "$tmp/script.txt" --data-dir "$tmp/data" 2>"$tmp/stderr" ||
    fail "the run ended with status $?: $(tail -n 3 "$tmp/stderr")"
stop_desktop

grep '^decoded pictures after ' "$tmp/stderr" >"$tmp/lines"
title=$(grep -m1 '^decoded pictures after TitleScene: ' "$tmp/lines") || fail "no line for the title: $(tail -n 3 "$tmp/stderr")"
story=$(grep -m1 '^decoded pictures after MangaScene: ' "$tmp/lines") || fail "no line for the story"
[ "$(wc -l <"$tmp/lines")" -eq 2 ] || fail "one line a scene expected: $(cat "$tmp/lines")"

# The line's form, and its total against its entries.
check() {
    local line="$1" body total sum=0 entry
    [[ "$line" =~ ^decoded\ pictures\ after\ [A-Za-z]+:\ ([0-9]+)\ KiB\ \((.*)\)$ ]] || fail "not the line's form: $line"
    total="${BASH_REMATCH[1]}"
    body="${BASH_REMATCH[2]}"
    [[ "$body" =~ (^|, )scaled\ copies\ [0-9]+\ KiB$ ]] || fail "the scaled copies do not come last: $line"
    while IFS= read -r entry; do
        [[ "$entry" =~ ^(Images/[A-Za-z0-9_/]+#[0-9]+|scaled\ copies)\ ([0-9]+)\ KiB$ ]] || fail "not an entry: '$entry' in $line"
        sum=$((sum + BASH_REMATCH[2]))
    done < <(printf '%s\n' "$body" | sed 's/, /\n/g')
    [ "$sum" -eq "$total" ] || fail "the entries add up to $sum KiB, the line says $total: $line"
}
check "$title"
check "$story"

[[ "$title" == *"Images/Title_Texture#0 "* ]] || fail "the title's page is not held at the title: $title"
[[ "$story" == *"Images/Manga3_Texture#"* ]] || fail "the story's pages are not held in the story: $story"
[[ "$story" != *"Title_Texture"* ]] || fail "the title's pages are still held in the story: $story"
echo "1 passed, 0 failed"
