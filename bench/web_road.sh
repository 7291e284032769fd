#!/usr/bin/env bash
# The whole road by the WebAssembly runner under node next to the native
# runner, side by side on this machine (web_road_compare): the CPU time of
# each whole process, median of the rounds, with node's own start, its
# compiling of the module and the web runner's start beside them, and the
# verdict against 3 times the native road.
# Exits non-zero when the limit fails or a program does not run.
#
#   bench/web_road.sh [BUILD_DIR [WEB_BUILD_DIR]] [-- web_road_compare options]
# e.g. bench/web_road.sh build build-web -- --runs 15
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$here/../build"
web="$here/../build-web"
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
    build="$1"
    shift
fi
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
    web="$1"
    shift
fi
[ $# -gt 0 ] && [ "$1" = "--" ] && shift

compare="$build/bench/web_road_compare"
[ -x "$compare" ] || { echo "web_road: $compare is missing: cmake --build --preset default --target benchmarks" >&2; exit 2; }
runner="$web/app/nekonazo.js"
[ -f "$runner" ] || { echo "web_road: $runner is missing: cmake --preset web && cmake --build --preset web" >&2; exit 2; }

exec "$compare" --web-runner "$runner" "$@"
