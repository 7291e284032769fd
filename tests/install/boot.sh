# Shared by the install tests: runs an installed program headless from a
# folder of its own to the title, its data folder in a temporary one.
#
#   boot_to_title PROGRAM WORK_DIR    (0 when the title showed)
boot_to_title() {
    local program="$1" work="$2"
    mkdir -p "$work/elsewhere" "$work/data"
    printf 'until-scene TitleScene 600\ndump\n' > "$work/script.txt"
    (cd "$work/elsewhere" &&
        "$program" --headless --mute --script "$work/script.txt" --journal "$work/journal.jsonl" \
            --data-dir "$work/data" 2> "$work/boot.log") || {
        echo "the installed program failed to boot:"; cat "$work/boot.log"; return 1
    }
    grep -q '"ev":"scene","name":"TitleScene"' "$work/journal.jsonl" || {
        echo "the installed program never reached the title:"; cat "$work/boot.log"; return 1
    }
}
