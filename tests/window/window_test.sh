#!/usr/bin/env bash
# The window under a virtual display: it starts and shows the title; then a
# real click of the X pointer on a button of the gallery reaches the game.
set -euo pipefail
bin="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export SDL_AUDIODRIVER=dummy BIN="$bin" TMP="$tmp"
# In the sanitizer build the desktop's own libraries (the X server link and
# its input methods) leave a few hundred bytes behind at exit; leaks are
# checked in every headless test of the same code instead.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# 1. Start to the title, quitting by itself a few frames after the title is
# on screen (its first frame writes to the store and starts its music):
# drawing on the processor (what a display without a graphics card gets),
# through the accelerated renderer and with the OpenGL ES 2 device, with
# sound and muted.
# The frame of the first line of FILE holding TEXT (nothing when none does).
frame_of() { { grep -F -- "$2" "$1" || true; } | head -n 1 | sed -E 's/^\{"f":([0-9]+),.*/\1/'; }
for run in "auto sound" "gpu --mute" "gl --mute"; do
    read -r renderer sound <<<"$run"
    rm -f "$tmp/start.jsonl"
    args=(--window 540x960 --renderer "$renderer" --quit-on-scene TitleScene)
    [ "$sound" = --mute ] && args+=(--mute)
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$bin" "${args[@]}" --journal "$tmp/start.jsonl" --data-dir "$tmp/data-$renderer"
    grep -q '"ev":"scene","name":"TitleScene"' "$tmp/start.jsonl" ||
        { echo "the title was not shown (--renderer $renderer)"; exit 1; }
    # The sound device opens once the title's first frame is on screen (the
    # frame after the scene load), never muted.
    title=$(frame_of "$tmp/start.jsonl" '"ev":"scene","name":"TitleScene"')
    opened=$(frame_of "$tmp/start.jsonl" '"text":"Sound: the device is open"')
    if [ "$sound" = --mute ]; then
        [ -z "$opened" ] || { echo "a muted run opened the sound device"; exit 1; }
    else
        [ -n "$opened" ] || { echo "the title's music did not open the sound device"; exit 1; }
        [ "$opened" -gt $((title + 1)) ] ||
            { echo "the sound device opened in frame $opened, before the title ($title) was on screen"; exit 1; }
    fi
    # What the title wrote to the store before its picture was on screen is
    # on disk, though the run ended with that picture.
    grep -q '"PlayCount": 1' "$tmp/data-$renderer/prefs.json" ||
        { echo "the title's writes to the store were lost (--renderer $renderer)"; exit 1; }
done

# 2. A real click on the gallery's button "ButtonRest" (at 155, 840 in a
# 540 x 960 window: the button sits 230 left of and 720 below the centre of
# the 1080 x 1920 layout).
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    "$BIN" --scene gallery --window 540x960 --journal "$TMP/click.jsonl" --data-dir "$TMP/data" &
    pid=$!
    wid=""
    for _ in $(seq 300); do
        wid=$(xdotool search --name nekonazo 2>/dev/null | head -n 1 || true)
        [ -n "$wid" ] && break
        sleep 0.1
    done
    [ -n "$wid" ] || { echo "no window appeared"; kill $pid; exit 1; }
    sleep 0.5
    xdotool mousemove --window "$wid" 155 840
    sleep 0.2
    xdotool click 1
    sleep 0.5
    # What the display shows, after the press and the release were drawn
    # over the picture in parts.
    import -window "$wid" "$TMP/window.png"
    kill -TERM $pid
    wait $pid
'
grep -q '"text":"gallery: button clicked 1"' "$tmp/click.jsonl" || { echo "the click did not reach the button"; tail -5 "$tmp/click.jsonl"; exit 1; }

# 3. On the riddle picture (its centre at 270, 340 of the 540 x 960 window)
# two notches of the real wheel zoom it in by 1.25 each; once the script's
# first dump is in the journal, a real double click zooms it back out before
# the second (four seconds of game time later, however slow the machine).
printf 'pref-set OpenStage 7\npref-set MaxStage 50\nframes 2\n' |
    "$bin" --headless --data-dir "$tmp/data-zoom" --script - >/dev/null
printf 'frames 150\ndump\nframes 240\ndump\n' >"$tmp/zoom.txt"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    "$BIN" --scene GameScene --window 540x960 --script "$TMP/zoom.txt" --journal "$TMP/zoom.jsonl" \
        --data-dir "$TMP/data-zoom" &
    pid=$!
    wid=""
    for _ in $(seq 300); do
        wid=$(xdotool search --name nekonazo 2>/dev/null | head -n 1 || true)
        [ -n "$wid" ] && break
        sleep 0.1
    done
    [ -n "$wid" ] || { echo "no window appeared"; kill $pid; exit 1; }
    sleep 0.4
    xdotool mousemove --window "$wid" 270 340
    sleep 0.1
    xdotool click 4
    xdotool click 4
    for _ in $(seq 600); do
        grep -q "\"ev\":\"dump\"" "$TMP/zoom.jsonl" 2>/dev/null && break
        sleep 0.05
    done
    xdotool click --repeat 2 --delay 60 1
    wait $pid
'
zooms=$(grep '"ev":"dump"' "$tmp/zoom.jsonl" | grep -o '"zoom":[0-9.]*' | tr '\n' ' ')
[ "$zooms" = '"zoom":1.5625 "zoom":1.0 ' ] ||
    { echo "the wheel and the double click did not zoom the picture: $zooms"; exit 1; }

# 4. The window showed the picture a headless run draws of the same moment
# (the display's pixel format blends a shade differently: a small fuzz).
printf 'frames 30\ntap ButtonRest\nframes 30\nshot %s\n' "$tmp/headless.png" |
    "$bin" --headless --screen 540x960 --scene gallery --data-dir "$tmp/data-shot" --script - >/dev/null
differing=$(compare -metric AE -fuzz 8% "$tmp/window.png" "$tmp/headless.png" "$tmp/diff.png" 2>&1 >/dev/null || true)
case "$differing" in
    ''|*[!0-9]*) echo "cannot compare the window's picture: $differing"; exit 1 ;;
esac
# At most 0.5% of the 540 x 960 pixels.
[ "$differing" -le 2592 ] || { echo "the window showed another picture: $differing pixels differ"; exit 1; }
echo "1 passed, 0 failed"
