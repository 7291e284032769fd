#!/usr/bin/env bash
# The window benchmarks, in one go:
#  1. under one virtual display, the game's window next to bare_window (a
#     bare SDL2 program with the same window and the same renderer choice),
#     run both ways it draws (--renderer gpu and --renderer software), the
#     faster to start being the floor: start to the first title frame on
#     screen, CPU of a steady title frame and peak resident memory, each
#     program's figures and a verdict per limit (window_compare; the game
#     gets --renderer auto unless told otherwise);
#  2. in process, a steady title frame drawn on a software renderer: its
#     CPU and its C++ heap allocations, which must be none
#     (window_frame_bench).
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
echo "== a steady title frame in process (software renderer)"
json="$(mktemp)"
trap 'rm -f "$json"' EXIT
"$frame" --benchmark_out="$json" --benchmark_out_format=json || status=$((status == 0 ? 1 : status))
if grep -q '"error_occurred": true' "$json"; then
    grep '"error_message"' "$json" | sed 's/^ */window_frame_bench: /' >&2
    echo "steady title frame allocations: FAIL"
    [ "$status" -ne 0 ] || status=1
else
    echo "steady title frame allocations: PASS (none)"
fi

echo
if [ "$status" -eq 0 ]; then echo "window benchmarks: PASS"; else echo "window benchmarks: FAIL"; fi
exit "$status"
