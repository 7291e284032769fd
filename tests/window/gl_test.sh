#!/usr/bin/env bash
# The GL drawing device's tests (PROGRAM) on a virtual display of their own
# with a window manager, as a player's desktop has.
set -euo pipefail
bin="$1"
tmp="$(mktemp -d)"
source "$(dirname "$0")/desktop.sh"
trap 'stop_desktop; rm -rf "$tmp"' EXIT
start_desktop openbox
"$bin"
