#!/usr/bin/env bash
# The .deb, the source tarball, the RPM and the Arch package come out the same, byte for byte,
# from two builds of the same commit that differ in all else a build may record: the build
# folder, the user, the umask, the time zone, the locale, the order a folder lists its files in,
# the time of the build, the number of jobs and the kernel's reported version. SOURCE_DATE_EPOCH
# is not set, so the packages take their time from the commit. Where they differ, diffoscope
# says what differs in which file.
#
# reprotest makes the two builds and their differences where it is installed, but for the user.
# Elsewhere, and with --own, the test makes them itself: the folder, the umask, the time zone,
# the locale and the jobs, the time (with faketime) and the kernel's version (setarch) where
# those can be varied, and as root the user (the one COMFORT_BUILD_USER names makes the second).
#   reproducible_packages_test.sh [--own] CMAKE SOURCE
# Skips itself (77) where the packages' tools are missing.
set -euo pipefail
export LC_ALL=C
unset SOURCE_DATE_EPOCH

own=no
if [ "$1" = --own ]; then
    own=yes
    shift
fi
cmake=$1
source=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=package_support.sh
. "$here/package_support.sh"

for tool in git diffoscope rpmbuild makepkg bsdtar fakeroot dpkg-deb; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (Debian packages git, diffoscope-minimal, rpm, makepkg,"
        echo "pacman-package-manager, libarchive-tools, fakeroot, dpkg-dev)"
        exit 77
    fi
done
if ! git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "SKIP: $source is not a git checkout, whose last commit gives the packages their time"
    exit 77
fi
user=${COMFORT_BUILD_USER:-}
if [ "$(id -u)" -eq 0 ] && { [ -z "$user" ] || ! id "$user" >/dev/null 2>&1; }; then
    echo "SKIP: makepkg does not run as root; set COMFORT_BUILD_USER to an unprivileged user"
    exit 77
fi

begin_work
chmod 711 "$work"
# makepkg's folder, the same for both builds, in a folder the build user may empty.
mkdir "$work/makepkg"
[ "$(id -u)" -ne 0 ] || chown "$user:" "$work/makepkg"
arch=$work/makepkg/arch

# The commit both builds are made from: the tracked files as they stand, committed at the time
# of the source's last commit.
origin=$work/origin
mkdir "$origin"
(cd "$source" && git ls-files -z | while IFS= read -r -d '' path; do
    [ -e "$path" ] && printf '%s\0' "$path"
done) | (cd "$source" && tar --null -T - -cf -) | tar -xf - -C "$origin"
when=$(git -C "$source" log -1 --format=%ct)
(cd "$origin" && git init -q && git add -A &&
    GIT_AUTHOR_DATE="@$when +0000" GIT_COMMITTER_DATE="@$when +0000" \
        git -c user.name=Release -c user.email=release@comfort-advisor.invalid \
        commit -q -m release)

differ=()
# compare FIRST SECOND: every package of one build against the other's, by name.
compare() {
    local first=$1 second=$2 package name
    for package in "$first"/comfort-advisor*; do
        name=${package##*/}
        if [ ! -f "$second/$name" ]; then
            fail "the second build made no $name"
        elif ! cmp -s "$package" "$second/$name"; then
            differ+=("$name")
        fi
    done
    [ "$(ls "$first"/comfort-advisor* | wc -l)" -eq 4 ] ||
        fail "the first build did not make the four packages:" "$first"/comfort-advisor*
}

build=tests/install/release_build.sh
if [ "$own" = no ] && command -v reprotest >/dev/null; then
    echo "The two builds by reprotest, with its default variations"
    # Not the user, which reprotest varies through "sudo -h localhost" (Debian 12's sudo refuses
    # it), nor the host's name, which it varies in a user namespace where root cannot remove the
    # build user's files. The test's own builds vary the user (--own).
    store=$work/store
    variations=+all,-user_group,-domain_host
    # File order is varied through a FUSE mount (disorderfs), which a machine without FUSE lacks.
    [ -w /dev/fuse ] || variations+=,-fileordering
    status=0
    (cd "$origin" && COMFORT_BUILD_USER=$user reprotest --store-dir "$store" --min-cpus 2 \
        --variations="$variations" \
        "bash $build '$cmake' out '$arch'" 'out/comfort-advisor*' -- null) \
        >"$work/reprotest.log" 2>&1 || status=$?
    if [ ! -d "$store/control" ]; then
        cat "$work/reprotest.log"
        echo "FAIL: reprotest made no builds (status $status)"
        exit 1
    fi
    compare "$store/control/source-root/out" "$store/experiment-1/source-root/out"
    [ ${#differ[@]} -eq 0 ] && [ "$failed" -eq 0 ] || cat "$work/reprotest.log"
else
    echo "The two builds by the test itself"
    # The second build: another folder, umask 002, another time zone and locale, fewer jobs,
    # a day and some hours later, an old kernel's version, and as root another user.
    second=(env TZ=Pacific/Kiritimati LC_ALL=fr_FR.UTF-8 LANG=fr_FR.UTF-8)
    # The clock alone: faketime would also shift the files' times as the build reads them.
    command -v faketime >/dev/null && second+=(env NO_FAKE_STAT=1 faketime '+1days+7hours')
    setarch --uname-2.6 true 2>/dev/null && second+=(setarch --uname-2.6)
    second+=(taskset -c 0,1)
    as_user=()
    [ "$(id -u)" -eq 0 ] && as_user=(runuser -u "$user" --)
    git clone -q "$origin" "$work/one/comfort-advisor"
    (cd "$work/one/comfort-advisor" && umask 022 && TZ=UTC LC_ALL=C.UTF-8 \
        bash "$build" "$cmake" "$work/first" "$arch")
    mkdir -p "$work/the/second/build"
    # Cloned by the user who cloned the first (git will not read another's repository), then
    # handed over.
    (umask 002 && git clone -q "$origin" "$work/the/second/build/elsewhere")
    [ ${#as_user[@]} -eq 0 ] || chown -R "$user:" "$work/the"
    (cd "$work/the/second/build/elsewhere" && umask 002 &&
        "${as_user[@]}" "${second[@]}" bash "$build" "$cmake" "$work/the/second/packages" \
            "$arch")
    compare "$work/first" "$work/the/second/packages"
    for name in "${differ[@]}"; do
        diffoscope --text - "$work/first/$name" "$work/the/second/packages/$name" |
            head -n 150 || true
    done
fi
for name in "${differ[@]}"; do
    fail "$name differs between the two builds (diffoscope's account above)"
done
exit "$failed"
