#!/usr/bin/env bash
# The preference store's writes are flushed to the disk by the WebAssembly
# runner under node as by the native runner: the same files and folders
# reach fsync, in the same order, when both play the first title and open
# the story (which writes the store).
#
#   store_sync_test.sh NODE WASM_RUNNER_JS NATIVE_RUNNER ASSETS
set -euo pipefail
node="$1" wasm="$2" native="$3" assets="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat >"$work/script.txt" <<'SCRIPT'
until-scene TitleScene
wait 2
tap ButtonPrivacy
frames 2
tap ButtonStart
until-scene MangaScene
SCRIPT

# Each fsync and fdatasync of a run, by the path of what it flushed, the
# run's data folder written DATA; node's own calls on other files are not
# the game's.
syncs() {
    local name="$1"
    shift
    strace -f -y -qq -e trace=fsync,fdatasync -o "$work/$name.strace" "$@" --headless --script "$work/script.txt" \
        --journal "$work/$name.jsonl" --data-dir "$work/$name-data" --assets "$assets" >/dev/null
    sed -n "s#.*\(fsync\|fdatasync\)([0-9]*<\($work/$name-data[^>]*\)>).*= \(.*\)#\1 \2 = \3#p" "$work/$name.strace" |
        sed "s|$work/$name-data|DATA|"
}
syncs native "$native" >"$work/native"
syncs web "$node" "$wasm" >"$work/web"
if ! grep -q 'DATA/' "$work/native"; then
    echo "FAILED: the native runner flushed no file of its data folder:" >&2
    cat "$work/native.strace" >&2
    exit 1
fi
if ! diff -u "$work/native" "$work/web" >"$work/diff"; then
    echo "FAILED: the flushes differ (native first):" >&2
    cat "$work/diff" >&2
    exit 1
fi
echo "the same flushes:"
sed 's/^/  /' "$work/native"
