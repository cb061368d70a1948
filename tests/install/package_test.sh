#!/usr/bin/env bash
# The Debian package that cpack makes holds the installed layout under /usr: the launcher, the
# executable, the four pictures and the manual page, and the launcher works from the unpacked
# tree.
set -euo pipefail
export LC_ALL=C

build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >/dev/null
package=$(ls "$work"/comfort-advisor_*.deb)
dpkg-deb -c "$package" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"

failed=0
for file in /usr/bin/comfort-advisor /usr/libexec/comfort-advisor/comfort-advisor \
    /usr/share/comfort-advisor/screen01.pix /usr/share/comfort-advisor/screen02.pix \
    /usr/share/comfort-advisor/screen03.pix /usr/share/comfort-advisor/screen04.pix \
    /usr/share/man/man1/comfort-advisor.1.gz; do
    if ! grep -qx "$file" "$work/files"; then
        echo "FAIL: the package does not install $file"
        failed=1
    fi
done
if [ "$(dpkg-deb -f "$package" Package)" != comfort-advisor ]; then
    echo "FAIL: the package is not named comfort-advisor"
    failed=1
fi

dpkg-deb -x "$package" "$work/root"
expected=$(printf '\033[0m'; tr -d '\r' <"$work/root/usr/share/comfort-advisor/screen01.pix")
if ! (cd / && timeout 30 "$work/root/usr/bin/comfort-advisor" </dev/null >"$work/out") ||
    ! cmp -s -n "${#expected}" <(printf '%s' "$expected") "$work/out"; then
    echo "FAIL: the unpacked launcher did not paint the title"
    failed=1
fi
exit "$failed"
