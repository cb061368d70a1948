#!/usr/bin/env bash
# A cross build with no emulator to run the target's programs configures: the signals' default
# actions cannot be tried there, so they come from COMFORT_ENDS_<signal> (the Linux answers by
# default), the configure says which it assumed, and those reach the console's compile. For a
# system with no default the configure stops and names the variables to set. With an emulator
# the configure tries them in it, for any system, and asks for nothing.
# The toolchain files name the host's compiler, so no cross compiler is needed, and the emulator
# runs the host's programs as they are.
set -euo pipefail

cmake=$1
source_dir=$2
compiler=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
printf '#!/bin/sh\nexec "$@"\n' >"$work/emulator"
chmod +x "$work/emulator"

# case | system | extra arguments | configure succeeds | the status line | signals.cpp compiled with
cases=(
    "defaults|Linux||yes|SIGPOLL ends, SIGIO ends, SIGPWR ends, SIGSTKFLT ends|-DCOMFORT_ENDS_SIGPWR=1"
    "SIGPWR given|Linux|-DCOMFORT_ENDS_SIGPWR=0|yes|SIGPOLL ends, SIGIO ends, SIGPWR does not end, SIGSTKFLT ends|-DCOMFORT_ENDS_SIGPWR=0"
    "no default|FreeBSD||no|-DCOMFORT_ENDS_SIGIO=1 or 0|"
    "all given|FreeBSD|-DCOMFORT_ENDS_SIGPOLL=0 -DCOMFORT_ENDS_SIGIO=0 -DCOMFORT_ENDS_SIGPWR=0 -DCOMFORT_ENDS_SIGSTKFLT=1|yes|SIGPOLL does not end, SIGIO does not end, SIGPWR does not end, SIGSTKFLT ends|-DCOMFORT_ENDS_SIGIO=0"
    "tried in an emulator|FreeBSD|-DCMAKE_CROSSCOMPILING_EMULATOR=$work/emulator|yes|Performing Test COMFORT_DEFAULT_SIGIO_ENDS - Success|-DCOMFORT_ENDS_SIGIO=1"
)
number=0
for entry in "${cases[@]}"; do
    IFS='|' read -r name system extra succeeds expected definition <<<"$entry"
    number=$((number + 1))
    build="$work/build$number"
    toolchain="$work/toolchain$number.cmake"
    printf 'set(CMAKE_SYSTEM_NAME %s)\nset(CMAKE_CXX_COMPILER "%s")\n' "$system" "$compiler" \
        >"$toolchain"
    # shellcheck disable=SC2086  # the extra arguments are words
    if "$cmake" -S "$source_dir" -B "$build" --toolchain "$toolchain" \
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON $extra >"$work/log" 2>&1; then
        status=yes
    else
        status=no  # a crash of CMake itself (139) lands here too
    fi
    log=$(tr -s ' \n' ' ' <"$work/log")
    problem=""
    if [ "$status" != "$succeeds" ]; then
        problem="the configure succeeded: $status, expected $succeeds"
    elif ! grep -qF -- "$expected" <<<"$log"; then
        problem="it did not say: $expected"
    elif [ -n "$definition" ] &&
        ! grep -F -- "console/signals/signals.cpp" "$build/compile_commands.json" |
            grep -qF -- "$definition "; then
        problem="console/signals/signals.cpp is not compiled with $definition"
    fi
    if [ -n "$problem" ]; then
        echo "FAIL: cross build for $system, $name: $problem"
        sed 's/^/    /' "$work/log" | tail -20
        failed=1
    fi
done
exit "$failed"
