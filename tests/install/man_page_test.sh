#!/usr/bin/env bash
# The manual page renders without a single warning, its NAME line is one that whatis and apropos
# can index, its header names the program's current version, it has the sections a Debian
# user looks for, in the usual order, and no name in capitals (a section, a signal) or phrase in
# quotes (a message the program writes) is broken across lines by hyphenation.
set -euo pipefail

page=$1
version=$2
export LC_ALL=C.UTF-8

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

groff -ww -z -man -Tutf8 "$page" 2>"$work/groff.err"
man --warnings -l "$page" >/dev/null 2>"$work/man.err"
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

expected="NAME SYNOPSIS DESCRIPTION KEYS FILES ENVIRONMENT EXIT_STATUS EXAMPLES SEE_ALSO BUGS"
expected+=" AUTHORS COPYRIGHT"
present=$(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$page" | tr ' ' _ |
    grep -xF -f <(tr ' ' '\n' <<<"$expected") | tr '\n' ' ')
if [ "${present% }" != "$expected" ]; then
    echo "FAIL: the page's sections are not, in this order: $expected"
    echo "      it has: $present"
    failed=1
fi
# A break is a hyphen at a line's end; join each to the next line's start, marked, and look for
# the marks inside words in capitals and inside quotes, at every width a terminal is likely to be.
for width in $(seq 60 120); do
    broken=$(MANWIDTH=$width man -l "$page" 2>/dev/null | sed -z 's/\xe2\x80\x90\n */\x01/g' |
        grep -aoP '[A-Z]+\x01[A-Z]+|\x{201c}[^\x{201d}\n]*\x01[^\x{201d}\n]*\x{201d}' |
        tr '\001' '-' || true)
    if [ -n "$broken" ]; then
        echo "FAIL: at $width columns, hyphenation breaks what should stay whole (use \\%):"
        echo "$broken"
        failed=1
    fi
done
if grep -qiw 'folders\{0,1\}' "$page"; then
    echo "FAIL: the page says folder where a manual page says directory:"
    grep -niw 'folders\{0,1\}' "$page"
    failed=1
fi

exit "$failed"
