#!/usr/bin/env bash
# The Arch package, built with makepkg from the source tarball by an unprivileged user as a
# packager builds it, passes what namcap would check (it depends on glibc alone, which is all
# the program links; root owns everything, with the usual modes; the licence is under
# /usr/share/licenses; the manual page is compressed; no empty folders; a hardened executable),
# holds the Debian package's layout plus the licence, and once installed into a scratch root by
# pacman its command runs on a terminal. makepkg will not run as root: as root the test builds
# as the user COMFORT_BUILD_USER names (CI creates one) and skips itself (77) without one, or
# where the tools are missing.
set -euo pipefail
export LC_ALL=C

cmake=$1
source=$2
here=$(dirname "$0")
# shellcheck source=package_support.sh
. "$here/package_support.sh"

for tool in makepkg pacman bsdtar fakeroot readelf; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (Debian packages makepkg, pacman-package-manager,"
        echo "libarchive-tools, fakeroot, binutils)"
        exit 77
    fi
done
builder=()
installer=(fakeroot)  # pacman installs only as root, which fakeroot lets it believe it is
if [ "$(id -u)" -eq 0 ]; then
    installer=()
    user=${COMFORT_BUILD_USER:-}
    if [ -z "$user" ] || ! id "$user" >/dev/null 2>&1; then
        echo "SKIP: makepkg does not run as root; set COMFORT_BUILD_USER to an unprivileged user"
        exit 77
    fi
    builder=(runuser -u "$user" --)
fi

skip_without_terminal_runner

begin_work

tarball=$(make_source_tarball "$cmake" "$source" "$work")

# The build folder holds the PKGBUILD and the tarball it names, so makepkg downloads nothing.
build=$work/arch
mkdir "$build"
cp "$source/packaging/arch/PKGBUILD" "$tarball" "$build/"
if [ ${#builder[@]} -gt 0 ]; then
    chmod 711 "$work"
    chown -R "$user:" "$build"
fi
if ! (cd "$build" && "${builder[@]}" env HOME="$build" MAKEFLAGS=-j4 \
    makepkg --nodeps --noconfirm --nocolor) >"$work/makepkg.log" 2>&1; then
    # --nodeps: the build tools come from Debian, so pacman's database has none of them.
    cat "$work/makepkg.log"
    echo "FAIL: makepkg could not build the package"
    exit 1
fi
package=$(ls "$build"/comfort-advisor-*.pkg.tar.*)

# What the package declares: glibc and nothing else.
bsdtar -xOf "$package" .PKGINFO >"$work/pkginfo"
depends=$(sed -n 's/^depend = //p' "$work/pkginfo")
[ "$depends" = glibc ] || fail "the package depends on '$depends', not glibc alone"
grep -qx 'license = MIT' "$work/pkginfo" || fail "the package does not name its licence MIT"

# Its files: the Debian package's layout and the licence.
bsdtar -tf "$package" | grep -v '^\.' | grep -v '/$' | sed 's|^|/|' | sort >"$work/files"
licence=/usr/share/licenses/comfort-advisor/LICENSE
if ! diff <(installed_files "$source" "$licence") "$work/files" >"$work/files.diff"; then
    fail "the package does not hold the expected files (< expected only, > package only):"
    cat "$work/files.diff"
fi

# Root owns everything; folders 755, the two commands 755, every other file 644.
bsdtar -tvf "$package" | grep -v ' \.[A-Z]*$' |
    awk '{ mode = $1; owner = $3 ":" $4; path = $NF
        want = "-rw-r--r--"
        if (mode ~ /^d/) want = "drwxr-xr-x"
        else if (path == "usr/bin/comfort-advisor" ||
            path == "usr/libexec/comfort-advisor/comfort-advisor") want = "-rwxr-xr-x"
        if (mode != want || owner != "root:root") print mode, owner, path }' >"$work/modes"
if [ -s "$work/modes" ]; then
    fail "entries with other modes or owners than namcap accepts:"
    cat "$work/modes"
fi

# No empty folder. Each listing is read whole before grep -q looks at it: a pipe into grep -q
# would, under pipefail, count the writer's broken pipe once grep has found the line and gone.
listing=$(bsdtar -tf "$package")
grep '/$' <<<"$listing" | while read -r folder; do
    grep -q "^$folder." <<<"$listing" || echo "$folder"
done >"$work/empty"
if [ -s "$work/empty" ]; then
    fail "empty folders in the package:"
    cat "$work/empty"
fi

root=$work/root
mkdir -p "$root/var/lib/pacman"
# pacman's own settings for this install alone. They leave out the machine's CheckSpace, which
# reads the host's mount table (a bare chroot has no /etc/mtab) to find the root's file system.
printf '[options]\nArchitecture = auto\n' >"$work/pacman.conf"
# Twice --nodeps: no dependency is checked, since the scratch root has no glibc package.
if ! "${installer[@]}" pacman -U --config "$work/pacman.conf" --root "$root" \
    --dbpath "$root/var/lib/pacman" --noconfirm --nodeps --nodeps "$package" \
    >"$work/pacman.log" 2>&1; then
    cat "$work/pacman.log"
    fail "pacman could not install the package into a scratch root"
    exit 1
fi

cmp -s "$source/LICENSE" "$root/usr/share/licenses/comfort-advisor/LICENSE" ||
    fail "/usr/share/licenses/comfort-advisor/LICENSE is not the licence"
# Manual pages only compressed, and readable.
find "$root/usr/share/man" -type f ! -name '*.gz' >"$work/plain-pages"
if [ -s "$work/plain-pages" ]; then
    fail "manual pages left uncompressed:"
    cat "$work/plain-pages"
fi
gzip -t "$root/usr/share/man/man1/comfort-advisor.1.gz" 2>/dev/null ||
    fail "the manual page is not a valid gzip file"

# The executable links the C library alone (so glibc is the whole dependency), has no run path,
# and is hardened as namcap asks: position-independent, with full RELRO.
executable=$root/usr/libexec/comfort-advisor/comfort-advisor
readelf -d "$executable" >"$work/dynamic"
needed=$(sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' "$work/dynamic")
[ "$needed" = libc.so.6 ] || fail "the executable links" $needed "rather than libc.so.6 alone"
if grep -Eq '\((RPATH|RUNPATH)\)' "$work/dynamic"; then
    fail "the executable has a run path"
fi
grep -q 'Type: *DYN' <<<"$(readelf -h "$executable")" ||
    fail "the executable is not position-independent"
if ! grep -q GNU_RELRO <<<"$(readelf -lW "$executable")" ||
    ! grep -q 'BIND_NOW\|Flags:.*NOW' "$work/dynamic"; then
    fail "the executable lacks full RELRO"
fi

check_runs_on_pty "$root/usr/bin/comfort-advisor" "$root/usr/share/comfort-advisor" "$work" ||
    failed=1
exit "$failed"
