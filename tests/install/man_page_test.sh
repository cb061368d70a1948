#!/usr/bin/env bash
# The manual page renders without a single warning, its NAME line is one that whatis and apropos
# can index, its header names the program's current version, it has the sections a Debian
# user looks for, in man-pages(7)'s order, and at any width from 60 columns no word is
# hyphenated and no line (a display, a table) is wider than the terminal.
set -euo pipefail

page=$1
version=$2
export LC_ALL=C.UTF-8

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# man takes the width from the caller's terminal or COLUMNS, and options from MANOPT: the width
# here is a terminal's usual one, and no option but the test's own.
unset MANOPT
groff -ww -z -man -Tutf8 "$page" 2>"$work/groff.err"
MANWIDTH=80 man --warnings -l "$page" >/dev/null 2>"$work/man.err"
for log in groff man; do
    if [ -s "$work/$log.err" ]; then
        echo "FAIL: $log warns about the page:"
        cat "$work/$log.err"
        failed=1
    fi
done

if ! lexgrog "$page" | grep -q ': "comfort-advisor - [^"]'; then
    echo "FAIL: the NAME section is not of the form 'comfort-advisor \\- summary'"
    failed=1
fi

if ! grep -q "^\.TH COMFORT-ADVISOR 1 \"[^\"]*\" \"comfort-advisor $version\"" "$page"; then
    echo "FAIL: the page's .TH line does not name version $version:"
    grep '^\.TH' "$page" || true
    failed=1
fi

# The sections, in the order man-pages(7) gives; each must be one of these (a heading of the
# page's own is a subsection, .SS), and those a user looks for in every page must be there.
conventional=(NAME LIBRARY SYNOPSIS CONFIGURATION DESCRIPTION OPTIONS "EXIT STATUS" "RETURN VALUE"
    ERRORS ENVIRONMENT FILES VERSIONS ATTRIBUTES STANDARDS HISTORY NOTES CAVEATS BUGS EXAMPLES
    AUTHORS "REPORTING BUGS" COPYRIGHT "SEE ALSO")
required=(NAME SYNOPSIS DESCRIPTION "EXIT STATUS" ENVIRONMENT FILES BUGS "SEE ALSO")
sections=()
while IFS= read -r heading; do
    sections+=("$heading")
done < <(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$page")
place_of() {
    local index
    for index in "${!conventional[@]}"; do
        if [ "${conventional[$index]}" = "$1" ]; then
            echo "$index"
            return
        fi
    done
    echo -1
}
last=-1
for heading in "${sections[@]}"; do
    place=$(place_of "$heading")
    if [ "$place" -lt 0 ]; then
        echo "FAIL: section $heading is none of man-pages(7)'s (make it a subsection, .SS)"
        failed=1
    elif [ "$place" -le "$last" ]; then
        echo "FAIL: section $heading comes after ${conventional[$last]}, against man-pages(7)"
        failed=1
    else
        last=$place
    fi
done
# Looked up in the shell: a pipe into grep -q would, under pipefail, count the writer's broken pipe
# once grep has found the line and gone.
has_section() {
    local heading
    for heading in "${sections[@]}"; do
        [ "$heading" = "$1" ] && return 0
    done
    return 1
}
for heading in "${required[@]}"; do
    if ! has_section "$heading"; then
        echo "FAIL: the page has no $heading section"
        failed=1
    fi
done

# At every width a terminal is likely to be, from 60 columns up: no word is hyphenated across a
# line end, so a search finds every word and phrase whole, and no line is wider than the
# terminal, so no display wraps.
for width in $(seq 60 120); do
    rendered=$(MANWIDTH=$width man -l "$page" 2>/dev/null)
    hyphenated=$(grep -nP '(\x{2010}|[[:alnum:]]-)$' <<<"$rendered" || true)
    if [ -n "$hyphenated" ]; then
        echo "FAIL: at $width columns, lines end in a hyphen (keep .nh and .nr HY 0 at the top):"
        echo "$hyphenated"
        failed=1
    fi
    wide=$(grep -nP "^.{$((width + 1)),}" <<<"$rendered" || true)
    if [ -n "$wide" ]; then
        echo "FAIL: at $width columns, lines are wider than that:"
        echo "$wide"
        failed=1
    fi
done
if grep -qiw 'folders\{0,1\}' "$page"; then
    echo "FAIL: the page says folder where a manual page says directory:"
    grep -niw 'folders\{0,1\}' "$page"
    failed=1
fi

exit "$failed"
