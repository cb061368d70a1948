#!/usr/bin/env bash
# Installs into a temporary prefix, moves the installed tree, and starts the command from an
# unrelated folder: directly, through PATH and a symbolic link, and through a relative chain of
# links. Each time, with its input closed, it must paint the title and then the menu from the
# installed pictures and end by itself.
set -euo pipefail

cmake=$1
build=$2
source=$3
limit=30

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cmake" --install "$build" --prefix "$work/staged" >/dev/null
prefix="$work/moved prefix"
mv "$work/staged" "$prefix"

# Attributes reset before each picture, then the picture's bytes without carriage returns.
{
    printf '\033[0m'
    tr -d '\r' <"$source/pictures/screen01.pix"
    printf '\033[0m'
    tr -d '\r' <"$source/pictures/screen02.pix"
} >"$work/expected"
expected_size=$(wc -c <"$work/expected")

mkdir "$work/elsewhere" "$work/links"
ln -s "$prefix/bin/comfort-advisor" "$work/links/comfort-advisor"
ln -s "../moved prefix/bin/comfort-advisor" "$work/links/relative"
ln -s relative "$work/links/chained"

failed=0
fail() {
    echo "FAIL ($1): $2"
    failed=1
}

# Runs the command line from the unrelated folder with input closed and checks what it did.
check() {
    local label=$1
    shift
    local status=0
    # At most $limit seconds (by hand: not every system has timeout(1)).
    (cd "$work/elsewhere" && exec "$@") </dev/null >"$work/out" 2>"$work/err" &
    local pid=$!
    (sleep "$limit" && kill -KILL "$pid") >/dev/null 2>&1 &
    local watcher=$!
    wait "$pid" || status=$?
    kill "$watcher" 2>/dev/null || true
    if [ "$status" -eq $((128 + 9)) ]; then
        fail "$label" "still running ${limit} s after its input was closed"
    elif [ "$status" -ne 0 ]; then
        fail "$label" "exit status $status"
    fi
    if [ -s "$work/err" ]; then
        fail "$label" "wrote to standard error:"
        cat "$work/err"
    fi
    if ! cmp -s -n "$expected_size" "$work/expected" "$work/out"; then
        fail "$label" "did not paint the installed title and menu; its output began with:"
        head -c 200 "$work/out" | od -c | head -n 8
    fi
}

check "direct" "$prefix/bin/comfort-advisor"
check "PATH and a symbolic link" env PATH="$work/links:$PATH" comfort-advisor
check "relative chain of links" ../links/chained

exit "$failed"
