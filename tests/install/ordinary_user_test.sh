#!/usr/bin/env bash
# A package test run by an ordinary user, as make test runs it for anyone but root, once that
# package's tools are installed: it must pass, or skip itself (77) with its reason, and never
# fail for want of root. As root it runs as the user COMFORT_BUILD_USER names (CI creates one),
# on a copy of the source that user owns, and skips itself without one; as anyone else the
# package test itself is that run, and this one skips.
#   ordinary_user_test.sh TEST ARGUMENTS... (the source folder last)
set -euo pipefail
export LC_ALL=C

test=$1
shift
source=${!#}
here=$(dirname "$0")
# shellcheck source=package_support.sh
. "$here/package_support.sh"

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: not root, so the package test itself runs as this ordinary user"
    exit 77
fi
user=${COMFORT_BUILD_USER:-}
if [ -z "$user" ] || ! id "$user" >/dev/null 2>&1; then
    echo "SKIP: set COMFORT_BUILD_USER to an unprivileged user to run the test as that user"
    exit 77
fi
if [ "$(id -u "$user")" -eq 0 ]; then
    echo "FAIL: COMFORT_BUILD_USER names $user, who is root"
    exit 1
fi

begin_work
chmod 711 "$work"
copy=$work/source
mkdir "$copy"
tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -xf - -C "$copy"
chown -R "$user:" "$copy"

arguments=("$@")
arguments[${#arguments[@]} - 1]=$copy
status=0
(cd "$copy" && runuser -u "$user" -- bash "$copy/tests/install/$test" "${arguments[@]}") || status=$?
case $status in
    0) ;;
    77) echo "(skipped as $user)" ;;
    *) echo "FAIL: $test failed when run as the ordinary user $user (status $status)" ;;
esac
exit "$status"
