# Shared by the window tests: a virtual display of its own, with or without a
# window manager (openbox), and the game's window on it. Sourced; expects
# $tmp (a fresh folder) and $bin (the program).

export SDL_AUDIODRIVER=dummy
# In the sanitizer build the desktop's own libraries (the X server link and
# its input methods) leave a few hundred bytes behind at exit; leaks are
# checked in every headless test of the same code instead.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# The window manager keeps its settings and caches here, not in the home folder.
export XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"

desktop_pids=()
game_pid=""

stop_desktop() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    local i
    for ((i = ${#desktop_pids[@]} - 1; i >= 0; i--)); do
        kill "${desktop_pids[i]}" 2>/dev/null
        wait "${desktop_pids[i]}" 2>/dev/null
    done
    desktop_pids=()
    game_pid=""
    true
}

fail() {
    echo "FAILED: $*"
    stop_desktop
    exit 1
}

# start_desktop WM: a 1280 x 1024 display on a free number; WM is "openbox"
# or "none". Returns once the display (and the manager) answers.
start_desktop() {
    local wm="$1"
    rm -f "$tmp/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
    desktop_pids+=($!)
    local _
    for _ in $(seq 400); do
        [ -s "$tmp/display" ] && break
        sleep 0.05
    done
    [ -s "$tmp/display" ] || fail "the virtual display did not start"
    export DISPLAY=":$(tr -d '\n' <"$tmp/display")"
    if [ "$wm" = openbox ]; then
        rm -f "$tmp/wm-ready"
        openbox --sm-disable --startup "touch $tmp/wm-ready" >"$tmp/openbox.log" 2>&1 &
        desktop_pids+=($!)
        for _ in $(seq 400); do
            [ -e "$tmp/wm-ready" ] && break
            sleep 0.05
        done
        [ -e "$tmp/wm-ready" ] || fail "openbox did not start"
    fi
}

# start_game ARGS...: the program on the display, its standard error in
# $tmp/stderr; sets $game_pid and $wid (the game's window).
start_game() {
    "$bin" "$@" 2>"$tmp/stderr" &
    game_pid=$!
    wid=""
    local _
    # A sanitizer build on a busy machine takes seconds to open its window.
    for _ in $(seq 600); do
        wid=$(xdotool search --onlyvisible --name nekonazo 2>/dev/null | head -n 1 || true)
        [ -n "$wid" ] && break
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.05
    done
    [ -n "$wid" ] || fail "no window appeared: $(tail -n 3 "$tmp/stderr")"
}

# end_game: closes the window as the desktop does (SIGTERM reaches SDL as a
# quit) and asks for a clean exit.
end_game() {
    kill -TERM "$game_pid" 2>/dev/null || fail "the game is gone: $(tail -n 3 "$tmp/stderr")"
    local rc=0
    wait "$game_pid" || rc=$?
    game_pid=""
    [ "$rc" -eq 0 ] || fail "the game ended with status $rc: $(tail -n 3 "$tmp/stderr")"
}

# wait_for FILE PATTERN [TENTHS]: until a line of FILE matches (grep -E).
wait_for() {
    local _
    for _ in $(seq "${3:-50}"); do
        grep -qE -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# size_of WINDOW: "WxH" as the display has it.
size_of() {
    local WIDTH HEIGHT X Y SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "${WIDTH}x${HEIGHT}"
}

# wait_size WINDOW WxH: until the window is that size (10 s at most).
wait_size() {
    local _
    for _ in $(seq 200); do
        [ "$(size_of "$1")" = "$2" ] && return 0
        sleep 0.05
    done
    return 1
}
