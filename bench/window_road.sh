#!/usr/bin/env bash
# The whole road (tests/road/whole_road.txt) in the game's window under a
# virtual display, silent, from an empty data folder (window_road): peak
# resident memory against its limit of 100 MB, and per scene the picture
# memory the window holds decoded. A scripted window keeps 60 frames a
# second: the run takes as long as the road's frames, a few minutes.
# Exits 1 when the limit fails, 2 when the road did not run to its end or
# the window's decoded-picture lines could not be read.
#
#   bench/window_road.sh [BUILD_DIR] [-- window_road options]
# e.g. bench/window_road.sh build -- --renderer software
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$here/../build"
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
    build="$1"
    shift
fi
[ $# -gt 0 ] && [ "$1" = "--" ] && shift

road="$build/bench/window_road"
[ -x "$road" ] || { echo "window_road: $road is missing: cmake --build --preset default --target benchmarks" >&2; exit 2; }

export SDL_AUDIODRIVER=dummy
# A display number of its own, away from the usual :99 of other runs.
exec xvfb-run -a -n $((200 + RANDOM % 300)) -s "-screen 0 1280x1024x24" "$road" "$@"
