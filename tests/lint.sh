#!/usr/bin/env bash
# make lint: clang-tidy with the checks in .clang-tidy over the program's own sources, then
# clang-format over every C++ file of the project, changing nothing. Both always run; any
# finding of either fails.
set -euo pipefail
cd "$(dirname "$0")/.."
cores=$(sh tests/processors.sh)

cmake --preset lint >/dev/null
# The program's own translation units, as compile_commands.json knows them; their headers come
# along through HeaderFilterRegex.
sources=()
for folder in advisor screen console/*/; do
    for file in "${folder%/}"/*.cpp; do
        sources+=("$file")
    done
done

status=0
echo "clang-tidy: ${#sources[@]} files of advisor/, screen/ and console/"
if ! printf '%s\0' "${sources[@]}" |
    xargs -0 -n 1 -P "$cores" clang-tidy -p build/lint --quiet 2>/dev/null; then
    echo "clang-tidy: findings above"
    status=1
fi

# Every C++ file git tracks (or, outside a checkout, every one under the project's folders).
# (A loop rather than mapfile, which bash before 4 lacks.)
cpp_files=()
while IFS= read -r file; do
    cpp_files+=("$file")
done < <(if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files '*.cpp' '*.h'
else
    find advisor screen console tests -name '*.cpp' -o -name '*.h'
fi)
echo "clang-format: ${#cpp_files[@]} files"
if ! clang-format --dry-run -Werror "${cpp_files[@]}"; then
    echo "clang-format: files above differ from .clang-format (clang-format -i FILE fixes them)"
    status=1
fi
exit "$status"
