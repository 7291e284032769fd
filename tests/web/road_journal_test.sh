#!/usr/bin/env bash
# The whole road played by the WebAssembly runner under node and by the
# native runner: the two journals are the same, line for line, once each
# run's own data folder is written the same way.
#
#   road_journal_test.sh NODE WASM_RUNNER_JS NATIVE_RUNNER SCRIPT ASSETS
set -euo pipefail
node="$1" wasm="$2" native="$3" script="$4" assets="$5"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$node" "$wasm" --headless --script "$script" --journal "$work/web.jsonl" --data-dir "$work/web-data" --assets "$assets"
"$native" --headless --script "$script" --journal "$work/native.jsonl" --data-dir "$work/native-data" --assets "$assets"
sed "s|$work/web-data|DATA|g" "$work/web.jsonl" >"$work/web"
sed "s|$work/native-data|DATA|g" "$work/native.jsonl" >"$work/native"
lines=$(wc -l <"$work/native")
if [[ "$lines" -lt 100 ]]; then
    echo "FAILED: the native journal has only $lines lines" >&2
    exit 1
fi
if ! diff -u "$work/native" "$work/web" >"$work/diff"; then
    echo "FAILED: the journals differ (native first):" >&2
    head -40 "$work/diff" >&2
    exit 1
fi
echo "the same journal: $lines lines"
