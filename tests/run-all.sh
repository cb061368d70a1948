#!/usr/bin/env bash
# Builds and runs every test, once with g++ and once with clang++, both with AddressSanitizer,
# UndefinedBehaviorSanitizer and warnings as errors. The clang build also runs the fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."

# The end-to-end tests mostly wait on the program's own pauses, so run many at once.
jobs=$(( $(nproc) * 4 ))

for compiler in g++ clang++; do
    dir="build/test-${compiler}"
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER="$compiler" \
        -DCOMFORT_TESTS=ON -DCOMFORT_SANITIZE=ON -DCOMFORT_WERROR=ON
    cmake --build "$dir" -j "$(nproc)"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
