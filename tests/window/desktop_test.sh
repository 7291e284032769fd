#!/usr/bin/env bash
# The window on a desktop, each case on a virtual display of its own:
#   console     the terminal gets the game's log lines only with --verbose,
#               real errors always.
# Usage: desktop_test.sh CASE PROGRAM (KEEP=DIR keeps the case's files there)
set -uo pipefail
what="$1"
bin="$2"
tmp="$(mktemp -d)"
source "$(dirname "$0")/desktop.sh"
trap 'stop_desktop; [ -n "${KEEP:-}" ] && cp -r "$tmp" "$KEEP"; rm -rf "$tmp"' EXIT

case_console() {
    start_desktop openbox
    # Which lines reach the terminal, as a table: extra option, a damaged
    # store or not, a line that must be there, a line that must not.
    local rows=(
        "-|-|-|Tester VideoStart"
        "--verbose|-|Tester VideoStart|-"
        "-|damaged|nekonazo: Preference store prefs.json is damaged|Tester VideoStart"
    )
    local row opt store want shun k=0
    for row in "${rows[@]}"; do
        IFS='|' read -r opt store want shun <<<"$row"
        k=$((k + 1))
        mkdir -p "$tmp/data-$k"
        [ "$store" = damaged ] && printf '{"values": {' >"$tmp/data-$k/prefs.json"
        local args=(--window 540x960 --quit-on-scene TitleScene --journal "$tmp/console-$k.jsonl" --data-dir "$tmp/data-$k")
        [ "$opt" = - ] || args+=("$opt")
        "$bin" "${args[@]}" 2>"$tmp/stderr-$k" || fail "run $k ended with status $?: $(tail -n 2 "$tmp/stderr-$k")"
        # The lines are the game's own: always in the journal.
        grep -qF '"text":"Tester VideoStart"' "$tmp/console-$k.jsonl" || fail "run $k: the log line is not in the journal"
        [ "$want" = - ] || grep -qF -- "$want" "$tmp/stderr-$k" || fail "run $k ($opt $store): \"$want\" is not on the terminal"
        [ "$shun" = - ] || ! grep -qF -- "$shun" "$tmp/stderr-$k" || fail "run $k ($opt $store): \"$shun\" is on the terminal"
    done
}

case "$what" in
    console) "case_$what" ;;
    *) echo "unknown case $what"; exit 2 ;;
esac
echo "$what passed"
