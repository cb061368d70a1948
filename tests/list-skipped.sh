#!/usr/bin/env bash
# Lists the tests of the last ctest run in a build folder that skipped themselves, each with the
# reason it gave: a shell test's "SKIP: ..." lines, or the message of a GoogleTest skip.
#   list-skipped.sh BUILD_FOLDER
set -euo pipefail
log=$1/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
LC_ALL=C awk '
    / Test: / && !output { sub(/^[0-9]+\/[0-9]+ Test: /, ""); sub(/  # GetParam.*/, ""); name = $0 }
    /^Output:$/ { output = 1; reason = ""; skipping = 0; next }
    /^<end of output>$/ {
        if (reason != "") print "  " name ": " reason
        output = 0; skipping = 0; next
    }
    !output { next }
    skipping == 2 { if ($0 == "") skipping = 0; else reason = reason (reason == "" ? "" : " ") $0; next }
    /^SKIP: / { sub(/^SKIP: /, ""); reason = $0; skipping = 2; next }
    /: Skipped$/ { skipping = 2; next }
' "$log"
