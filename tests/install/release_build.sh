#!/usr/bin/env bash
# One build of every package, from the source folder it is run in, as a release makes them: the
# Release build and its .deb (cpack), the source tarball, the RPM (rpmbuild -bb) and the Arch
# package (makepkg), both built from that tarball. The four are copied into OUT. Run twice by
# reproducible_packages_test.sh, which compares what the two runs made.
#   release_build.sh CMAKE OUT ARCH_FOLDER
# makepkg builds in ARCH_FOLDER, made afresh: the package records the folder it was built in,
# so both runs must use the same one. It will not run as root: as root it runs as the user
# COMFORT_BUILD_USER names.
set -euo pipefail

cmake=$1
mkdir -p "$2"
out=$(cd "$2" && pwd)
arch_folder=$3
case $cmake in
    */*) cpack=$(dirname "$cmake")/cpack ;;
    *) cpack=cpack ;;
esac
source=$PWD
# As many jobs as the processors this build may use, at most 4.
jobs=$(nproc)
[ "$jobs" -le 4 ] || jobs=4
log=$out/build.log

step() {
    echo "== $*" >>"$log"
    if ! "$@" >>"$log" 2>&1; then
        cat "$log"
        echo "FAIL: $* failed in $source"
        exit 1
    fi
}

step "$cmake" --preset release
step "$cmake" --build --preset release -j "$jobs"
release=$source/build/release
# cpack's .deb gives its three members the modes the umask leaves the files it packs (CMake 3.25
# has no setting for them, nor a way to set the umask), so the .deb is packed under 022, as the
# README says.
(cd "$release" && (umask 022 && step "$cpack" -G DEB) &&
    step "$cpack" --config CPackSourceConfig.cmake)
tarball=$(ls "$release"/comfort-advisor-*.tar.gz)
cp "$release"/comfort-advisor_*.deb "$tarball" "$out/"

topdir=$source/build/rpmbuild
mkdir -p "$topdir/SOURCES"
cp "$tarball" "$topdir/SOURCES/"
step rpmbuild -bb --nodeps --define "_topdir $topdir" --define "_smp_ncpus_max $jobs" \
    "$source/packaging/rpm/comfort-advisor.spec"
cp "$topdir"/RPMS/*/comfort-advisor-*.rpm "$out/"

rm -rf "$arch_folder"
mkdir -p "$arch_folder"
cp "$source/packaging/arch/PKGBUILD" "$tarball" "$arch_folder/"
builder=()
if [ "$(id -u)" -eq 0 ]; then
    chown -R "${COMFORT_BUILD_USER:?makepkg does not run as root}:" "$arch_folder"
    builder=(runuser -u "$COMFORT_BUILD_USER" --)
fi
(cd "$arch_folder" && step "${builder[@]}" env HOME="$arch_folder" MAKEFLAGS=-j"$jobs" \
    makepkg --nodeps --noconfirm --nocolor)
cp "$arch_folder"/comfort-advisor-*.pkg.tar.* "$out/"
