#!/usr/bin/env bash
# The window benchmarks, in one go:
#  1. under one virtual display, the game's window next to bare_window (a
#     bare SDL2 program with the same window and the same renderer choice),
#     run both ways it draws (--renderer gpu and --renderer software), the
#     sooner to its first frame being the floor: start to the first
#     (title) frame presented, as each program reports it (and, not judged,
#     to its exit), CPU a title frame and peak resident memory,
#     each program's figures and a verdict per limit (window_compare; the
#     game gets --renderer auto unless told otherwise);
#  2. in process, the title drawn on a software renderer, the window's frame
#     whole and by halves (window_frame_bench): CPU a frame, the frames that
#     painted, and the C++ heap allocations a frame (operator new), which
#     must be none, with SDL's own allocations beside them.
# The whole road in the window is bench/window_road.sh.
# Exits non-zero when a limit fails or a benchmark reports an error.
#
#   bench/window_bench.sh [BUILD_DIR] [-- window_compare options]
# e.g. bench/window_bench.sh build -- --runs 7 --long-frames 1260 --renderer software
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$here/../build"
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
    build="$1"
    shift
fi
[ $# -gt 0 ] && [ "$1" = "--" ] && shift

compare="$build/bench/window_compare"
frame="$build/bench/window_frame_bench"
for f in "$compare" "$frame"; do
    [ -x "$f" ] || { echo "window_bench: $f is missing: cmake --build --preset default --target benchmarks" >&2; exit 2; }
done

export SDL_AUDIODRIVER=dummy
status=0

echo "== the window next to bare_window (virtual display)"
# A display number of its own, away from the usual :99 of other runs.
xvfb-run -a -n $((200 + RANDOM % 300)) -s "-screen 0 1280x1024x24" "$compare" "$@" || status=$?

echo
echo "== the title's frame in process, whole and by halves (software renderer)"
"$frame" || status=$((status == 0 ? 1 : status))

echo
if [ "$status" -eq 0 ]; then echo "window benchmarks: PASS"; else echo "window benchmarks: FAIL"; fi
exit "$status"
