#!/usr/bin/env bash
# The window on a desktop, each case on a virtual display of its own:
#   pause       minimised and restored (twice), then left for another window
#               and back, under a window manager: the game waits while
#               minimised and comes back once per restore;
#   fullscreen  F11 twice, with and without a window manager: the window
#               covers the screen with the game drawn in all of it, then comes
#               back as it was;
#   console     the terminal gets the game's log lines only with --verbose,
#               real errors always;
#   size        the window does not shrink below its smallest size.
# Usage: desktop_test.sh CASE PROGRAM (KEEP=DIR keeps the case's files there)
set -uo pipefail
what="$1"
bin="$2"
tmp="$(mktemp -d)"
source "$(dirname "$0")/desktop.sh"
trap 'stop_desktop; [ -n "${KEEP:-}" ] && cp -r "$tmp" "$KEEP"; rm -rf "$tmp"' EXIT

# count FILE FIXED-TEXT: lines of FILE holding the text.
count() { grep -cF -- "$2" "$1" 2>/dev/null || true; }

# wait_count FILE FIXED-TEXT N: until N lines hold the text (15 s at most).
wait_count() {
    local _
    for _ in $(seq 150); do
        [ "$(count "$1" "$2")" -ge "$3" ] && return 0
        sleep 0.1
    done
    return 1
}

last_differing="?"

# same_picture A B LIMIT: how many pixels of two pictures differ (beyond a
# fuzz of 8%) is at most LIMIT; fails the case when they cannot be compared.
same_picture() {
    local differing
    differing=$(compare -metric AE -fuzz 8% "$1" "$2" null: 2>&1 >/dev/null || true)
    case "$differing" in ''|*[!0-9]*) fail "cannot compare $1 with $2: $differing" ;; esac
    last_differing=$differing
    [ "$differing" -le "$3" ]
}

# until_shot WINDOW FILE CHECK...: takes pictures of WINDOW (or "root") into
# FILE until CHECK passes (10 s at most): a slow build draws late.
until_shot() {
    local win="$1" file="$2" _
    shift 2
    for _ in $(seq 20); do
        import -window "$win" "$file" && "$@" && return 0
        sleep 0.5
    done
    return 1
}

# The frame of the Nth line of FILE holding TEXT.
frame_of() { grep -F -- "$2" "$1" | sed -n "${3}p" | sed -E 's/^\{"f":([0-9]+),.*/\1/'; }

case_pause() {
    local j="$tmp/pause.jsonl"
    start_desktop openbox
    # It quits by itself after 180 drawn frames: only if frames run again
    # after the window came back.
    start_game --window 540x960 --quit-after-frames 180 --journal "$j" --data-dir "$tmp/data"
    wait_for "$j" '"ev":"scene","name":"TitleScene"' || fail "the title was not shown"
    local n=0 restore
    for restore in windowactivate windowmap; do
        n=$((n + 1))
        xdotool windowminimize "$wid"
        wait_count "$j" '<color=red>onPause</color>' "$n" || fail "minimise $n did not pause the game"
        [ "$(count "$j" '<color=red>onPause</color>')" -eq "$n" ] || fail "minimise $n: not one pause"
        sleep 0.4
        kill -0 "$game_pid" 2>/dev/null || fail "the game ended while minimised: $(tail -n 2 "$tmp/stderr")"
        [ "$(count "$j" 'Tester onResume')" -eq $((n - 1)) ] || fail "minimise $n: resumed while minimised"
        xdotool "$restore" "$wid"
        wait_count "$j" 'Tester onResume' "$n"
        [ "$(count "$j" "<color=red>Tester onResume</color>$n\"")" -eq 1 ] ||
            fail "restore $n ($restore): not resumed once: $(grep -F 'Tester onResume' "$j")"
        # No frame ran in between: the frame number stood still.
        [ "$(frame_of "$j" '<color=red>onPause</color>' "$n")" = "$(frame_of "$j" 'Tester onResume' "$n")" ] ||
            fail "restore $n: frames ran while minimised"
    done
    # Another window takes the focus, then the game's window again: the game
    # stays in sight and goes on, without a pause.
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended before the focus changes"
    display -title other -size 200x200 xc:white &
    local other_pid=$! other="" _
    desktop_pids+=("$other_pid")
    for _ in $(seq 50); do
        other=$(xdotool search --onlyvisible --name '^other' 2>/dev/null | head -n 1 || true)
        [ -n "$other" ] && break
        sleep 0.1
    done
    [ -n "$other" ] || fail "the other window did not appear"
    xdotool windowactivate "$other"
    sleep 0.3
    xdotool windowactivate "$wid"
    sleep 0.2
    # It ends by itself; a slow build draws its frames more slowly.
    local rc=0
    for _ in $(seq 300); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    wait "$game_pid" || rc=$?
    game_pid=""
    [ "$rc" -eq 0 ] || fail "the game ended with status $rc: $(tail -n 2 "$tmp/stderr")"
    [ "$(count "$j" '<color=red>onPause</color>')" -eq 2 ] || fail "a focus change paused the game"
    [ "$(count "$j" 'Tester onResume')" -eq 2 ] || fail "a focus change resumed the game"
    grep -qF '"key":"PausedCount","value":2' "$j" || fail "the resumes were not counted"
    grep -qF '"key":"pause","value":1' "$j" || fail "the pause was not stored"
    ! grep -qF 'onPause' "$tmp/stderr" || fail "the pause was logged on the terminal"
}

# settled FILE: the window's picture in FILE is the one it shows a moment later.
settled() {
    sleep 0.3
    import -window "$wid" "$1.again.png" && same_picture "$1" "$1.again.png" 0
}

# full_screen_is_game WM: the middle of the root picture is the runner's.
full_screen_is_game() {
    convert "$tmp/full-$1.png" -crop 768x1024+256+0 +repage "$tmp/middle-$1.png" &&
        same_picture "$tmp/middle-$1.png" "$tmp/headless-768x1024.png" 3932
}

# The gallery is still: its picture in the window, drawn on the processor,
# can be compared with the headless runner's.
case_fullscreen() {
    local wm
    printf 'frames 30\nshot %s\n' "$tmp/headless-768x1024.png" |
        "$bin" --headless --screen 768x1024 --scene gallery --data-dir "$tmp/data-shot" --script - >/dev/null ||
        fail "no headless picture"
    for wm in none openbox; do
        start_desktop "$wm"
        start_game --scene gallery --window 540x960 --renderer software --data-dir "$tmp/data-$wm"
        xdotool windowactivate "$wid" 2>/dev/null || xdotool windowfocus "$wid"
        # The gallery is still: two pictures a moment apart that agree are
        # the settled window.
        until_shot "$wid" "$tmp/before-$wm.png" settled "$tmp/before-$wm.png" ||
            fail "$wm: the window never settled"
        xdotool key F11
        wait_size "$wid" 1280x1024 || fail "$wm: F11 left the window at $(size_of "$wid")"
        # The game is drawn in the whole screen: the 3:4 middle holds the
        # picture the runner draws at that size (at most 0.5% of the
        # 768 x 1024 pixels differ: the display blends a shade differently),
        # the sides are letterbox.
        until_shot root "$tmp/full-$wm.png" full_screen_is_game "$wm" ||
            fail "$wm: full screen is not the game's picture ($last_differing pixels differ)"
        local sides
        sides=$(convert "$tmp/full-$wm.png" -crop 256x1024+0+0 +repage -format '%[fx:standard_deviation]' info:)
        awk -v s="$sides" 'BEGIN { exit !(s < 0.01) }' || fail "$wm: the letterbox is not plain (deviation $sides)"
        xdotool key F11
        wait_size "$wid" 540x960 || fail "$wm: the second F11 left the window at $(size_of "$wid")"
        until_shot "$wid" "$tmp/after-$wm.png" same_picture "$tmp/before-$wm.png" "$tmp/after-$wm.png" 2592 ||
            fail "$wm: the window came back with another picture ($last_differing pixels differ)"
        end_game
        stop_desktop
    done
}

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

# Asked for smaller than its smallest size, the window is that size; the
# player cannot shrink it either (the window manager keeps to it).
case_size() {
    start_desktop openbox
    start_game --window 200x150 --scene gallery --data-dir "$tmp/data-small"
    wait_size "$wid" 360x640 || fail "a 200x150 window is $(size_of "$wid")"
    xdotool windowsize "$wid" 200 150
    sleep 0.3
    [ "$(size_of "$wid")" = 360x640 ] || fail "the window shrank to $(size_of "$wid")"
    xdotool windowsize "$wid" 400 700
    wait_size "$wid" 400x700 || fail "the window does not grow: $(size_of "$wid")"
    end_game
}

case "$what" in
    pause | fullscreen | console | size) "case_$what" ;;
    *) echo "unknown case $what"; exit 2 ;;
esac
echo "$what passed"
