#!/usr/bin/env bash
# Builds and runs every test, once with g++ and once with clang++ (the presets test-gcc and
# test-clang in CMakePresets.json), both with AddressSanitizer, UndefinedBehaviorSanitizer and
# warnings as errors. The clang build also runs the fuzzer. Ends with the tests that skipped
# themselves, and why.
set -euo pipefail
cd "$(dirname "$0")/.."

cores=$(sh tests/processors.sh)
# The end-to-end tests mostly wait on the program's own pauses, so run many at once.
jobs=$((cores * 4))

skipped=""
for preset in test-gcc test-clang; do
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$cores"
    ctest --preset "$preset" -j "$jobs"
    # The preset's build folder (binaryDir in CMakePresets.json).
    case $preset in
        test-gcc) folder=build/test-g++ ;;
        test-clang) folder=build/test-clang++ ;;
    esac
    listed=$(bash tests/list-skipped.sh "$folder")
    [ -z "$listed" ] || skipped+="$preset:"$'\n'"$listed"$'\n'
done

echo
if [ -z "$skipped" ]; then
    echo "Skipped: none."
else
    echo "Skipped, each with its reason:"
    printf '%s' "$skipped"
fi
