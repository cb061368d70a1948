#!/usr/bin/env bash
# Installs the Debian packages the tests and make lint need, when any is missing. Only root can
# install; anyone else is told the exact command root runs.
set -euo pipefail

packages=(cmake g++ clang libclang-rt-14-dev libgtest-dev libvterm-dev pkg-config man-db groff-base
    dpkg-dev file lintian git clang-tidy clang-format libbenchmark-dev gdb)

# Elsewhere than on Debian the names differ: README.md says what to install.
if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "Not a Debian system: the tests need CMake, a C++20 compiler, GoogleTest, libvterm and"
    echo "pkg-config (and clang-tidy and clang-format for make lint); see README.md."
    exit 0
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# One command, run by root and printed to anyone else as root runs it: without the recommended
# packages, which the tests do not need. A bare Debian may have no sudo, so it is not assumed.
options=(-y --no-install-recommends)
command="apt-get update && apt-get install ${options[*]} ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
    echo "The tests need these Debian packages: ${missing[*]}" >&2
    echo "Install them as root (su -c '...', or sudo where it is installed), then run this again:" >&2
    echo "  $command" >&2
    exit 1
fi
echo "Installing test dependencies: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install "${options[@]}" "${missing[@]}"
