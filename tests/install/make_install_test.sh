#!/usr/bin/env bash
# make install and make uninstall, run in the unpacked source tarball as a user of the tarball
# runs them: under DESTDIR with the default prefix /usr/local, under two PREFIXes of their own,
# and one PREFIX installed twice and staged under DESTDIR as well. The install puts the Debian
# package's layout under the prefix and the command runs from there; the uninstall of a prefix
# takes away exactly what was installed there, the folders the install made included, leaving
# what was there before and every other prefix's install; neither writes anything into the
# source but its build folder.
set -euo pipefail
export LC_ALL=C

cmake=$1
source=$2
here=$(dirname "$0")
# shellcheck source=package_support.sh
. "$here/package_support.sh"

skip_without_terminal_runner

begin_work

tarball=$(make_source_tarball "$cmake" "$source" "$work")
mkdir "$work/unpacked"
tar -xzf "$tarball" -C "$work/unpacked"
tree=$(ls -d "$work"/unpacked/comfort-advisor-*)
listing() {
    (cd "$tree" && find . -path ./build -prune -o -print | sort)
}
listing >"$work/tree-before"

# The files under a folder, as paths from it.
files_under() {
    (cd "$1" && find . ! -type d | sed 's|^\.||' | sort)
}
# Every file and folder under a folder, folders marked with a slash.
everything_under() {
    (cd "$1" && find . -mindepth 1 \( -type d -printf '%p/\n' \) -o -print | sort)
}

# make_target LOG TARGET VARIABLES...
make_target() {
    local log=$1
    shift
    if ! make -C "$tree" JOBS=4 "$@" >"$log" 2>&1; then
        cat "$log"
        fail "make $* failed"
        return 1
    fi
}

# Under DESTDIR, into a prefix that already holds a command of another program's and an empty
# man1/: both must stay, and every folder the install made must go.
stage=$work/stage
mkdir -p "$stage/usr/local/bin" "$stage/usr/local/share/man/man1"
echo 'another program' >"$stage/usr/local/bin/other"
files_under "$stage" >"$work/stage-before"
everything_under "$stage" >"$work/stage-all-before"
if make_target "$work/install.log" install DESTDIR="$stage"; then
    { cat "$work/stage-before"; installed_files "$source" | sed 's|^/usr/|/usr/local/|'; } |
        sort >"$work/expected"
    if ! diff "$work/expected" <(files_under "$stage") >"$work/stage.diff"; then
        fail "make install DESTDIR=... did not install the layout under /usr/local" \
            "(< expected only, > installed only):"
        cat "$work/stage.diff"
    fi
    installed=$stage/usr/local
    check_runs_on_pty "$installed/bin/comfort-advisor" "$installed/share/comfort-advisor" "$work" ||
        failed=1
    if make_target "$work/uninstall.log" uninstall DESTDIR="$stage"; then
        if ! diff "$work/stage-all-before" <(everything_under "$stage") >"$work/left.diff"; then
            fail "make uninstall DESTDIR=... did not leave the stage as it was (< before, > after):"
            cat "$work/left.diff"
        fi
    fi
fi

# Under two prefixes of their own, one not there yet and one there but empty. Each uninstall
# takes away its own prefix's install alone, down to the folders it made; a third finds none.
prefixes=$work/prefixes
first="$prefixes/first prefix"
second=$prefixes/second
mkdir -p "$second"
everything_under "$prefixes" >"$work/prefixes-before"
installed_files "$source" | sed 's|^/usr/|/|' >"$work/layout"
if make_target "$work/install-first.log" install PREFIX="$first" &&
    make_target "$work/install-second.log" install PREFIX="$second"; then
    for prefix in "$first" "$second"; do
        if ! diff "$work/layout" <(files_under "$prefix") >"$work/prefix.diff"; then
            fail "make install PREFIX=$prefix did not install the layout (< expected, > installed):"
            cat "$work/prefix.diff"
        fi
    done
    if make_target "$work/uninstall-first.log" uninstall PREFIX="$first"; then
        [ ! -e "$first" ] || fail "make uninstall PREFIX=... left the prefix it had made:" \
            "$(everything_under "$first")"
        diff -q "$work/layout" <(files_under "$second") >/dev/null ||
            fail "make uninstall of the first prefix took files from the second"
    fi
    if make -C "$tree" uninstall PREFIX="$first" >"$work/again.log" 2>&1; then
        fail "make uninstall of a prefix with nothing installed did not refuse"
    elif ! grep -q 'Nothing removed' "$work/again.log"; then
        fail "make uninstall refused without saying why:"
        cat "$work/again.log"
    fi
    if make_target "$work/uninstall-second.log" uninstall PREFIX="$second" &&
        ! diff "$work/prefixes-before" <(everything_under "$prefixes") >"$work/prefixes.diff"; then
        fail "make uninstall did not leave the prefixes as they were (< before, > after):"
        cat "$work/prefixes.diff"
    fi
fi

# A file of the user's own in the program's folder: make uninstall takes away what it installed
# and leaves that file, and with it share/comfort-advisor.
uninstall_keeps_a_users_file() {
    local prefix="$work/prefix with a file of the user's"
    local folder="$prefix/share/comfort-advisor"
    make_target "$work/install-users.log" install PREFIX="$prefix" || return 0
    echo 'a picture of my own' >"$folder/mine.pix"
    make_target "$work/uninstall-users.log" uninstall PREFIX="$prefix" || return 0
    [ -d "$folder" ] ||
        fail "make uninstall removed share/comfort-advisor, which held a file of the user's"
    [ -f "$folder/mine.pix" ] ||
        fail "make uninstall removed a file the user put into share/comfort-advisor"
    local left
    left=$(files_under "$prefix")
    [ "$left" = /share/comfort-advisor/mine.pix ] ||
        fail "make uninstall left more than the user's file under the prefix:" $left
}
uninstall_keeps_a_users_file

# One PREFIX installed twice straight into place, then once more into a DESTDIR staging tree:
# two records, one for each place. The second install keeps in its record the folders the first
# made, and the uninstall of each place takes away its own install alone.
installs_are_recorded_per_place() {
    local places=$work/places
    local system="$places/system prefix" stage=$places/stage
    mkdir "$places"
    everything_under "$places" >"$work/places-before"
    installed_files "$source" | sed 's|^/usr/|/|' >"$work/places-layout"
    make_target "$work/place-first.log" install PREFIX="$system" || return 0
    make_target "$work/place-again.log" install PREFIX="$system" || return 0
    make_target "$work/place-staged.log" install PREFIX="$system" DESTDIR="$stage" || return 0
    make_target "$work/place-unstaged.log" uninstall PREFIX="$system" DESTDIR="$stage" ||
        return 0
    [ ! -e "$stage" ] || fail "make uninstall DESTDIR=... left the staging tree it had made:" \
        "$(everything_under "$stage")"
    diff -q "$work/places-layout" <(files_under "$system") >/dev/null ||
        fail "make uninstall DESTDIR=... took files from the same PREFIX installed without it"
    make_target "$work/place-system.log" uninstall PREFIX="$system" || return 0
    if ! diff "$work/places-before" <(everything_under "$places") >"$work/places.diff"; then
        fail "make uninstall after a second make install did not leave the place as it was" \
            "(< before, > after):"
        cat "$work/places.diff"
    fi
}
installs_are_recorded_per_place

if ! diff "$work/tree-before" <(listing) >"$work/tree.diff"; then
    fail "make install or uninstall wrote into the source outside build/ (< before, > after):"
    cat "$work/tree.diff"
fi
exit "$failed"
