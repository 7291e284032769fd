#!/usr/bin/env bash
# A WebAssembly module of the web build within its size budget, gzipped as
# a server sends it (gzip -9). Over the budget, it tells what takes the space
# (tools/wasm-sizes).
#
#   wasm_size_test.sh WASM BUDGET_BYTES_GZIPPED
set -euo pipefail
wasm="$1" budget="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
[[ -s "$wasm" ]] || { echo "FAILED: $wasm is missing or empty" >&2; exit 1; }
raw=$(stat -c %s "$wasm")
gz=$(gzip -9 -c "$wasm" | wc -c)
echo "$wasm: $raw B, $gz B gzipped (budget $budget B gzipped)"
if (( gz > budget )); then
    echo "FAILED: $gz B gzipped is over the budget of $budget B" >&2
    python3 "$here/../../tools/wasm-sizes" "$wasm" >&2 || true
    exit 1
fi
