#!/usr/bin/env bash
# The Debian package that cpack makes from a Release build holds the installed layout under
# /usr (the launcher, the executable, the four pictures, the manual page and the documents),
# with nothing lintian objects to, and the launcher works from the unpacked tree. cpack refuses
# to guess Depends, without dpkg-deb it makes a tarball of the same tree instead, and the source
# tarball holds exactly the files git tracks.
set -euo pipefail
export LC_ALL=C

cmake=$1
source=$2
compiler=$3
cpack=$(dirname "$cmake")/cpack
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A package is made from a Release build: the test builds are neither hardened nor free of the
# sanitizers' libraries.
build=$work/build
if ! { "$cmake" -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER="$compiler" && "$cmake" --build "$build" -j 4 &&
    "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work"; } >"$work/build.log" 2>&1; then
    cat "$work/build.log"
    echo "FAIL: could not build the package"
    exit 1
fi
package=$(ls "$work"/comfort-advisor_*.deb)
dpkg-deb -c "$package" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

doc=/usr/share/doc/comfort-advisor
for file in /usr/bin/comfort-advisor /usr/libexec/comfort-advisor/comfort-advisor \
    /usr/share/comfort-advisor/screen01.pix /usr/share/comfort-advisor/screen02.pix \
    /usr/share/comfort-advisor/screen03.pix /usr/share/comfort-advisor/screen04.pix \
    /usr/share/man/man1/comfort-advisor.1.gz $doc/copyright $doc/changelog.gz $doc/README.md; do
    grep -qx "$file" "$work/files" || fail "the package does not install $file"
done
[ "$(dpkg-deb -f "$package" Package)" = comfort-advisor ] || fail "the package is not named comfort-advisor"

# Errors and warnings fail, and so do the informational tags of an unhardened or unstripped
# executable.
lintian --display-info "$package" >"$work/lintian" 2>&1 || true
grep -v '^running with root privileges' "$work/lintian" >"$work/tags" || true
if grep -Eq '^[EW]: |^I: [^ ]+ (hardening-|binary-has-unneeded-section|unstripped)' "$work/tags"; then
    fail "lintian objects to the package:"
    cat "$work/tags"
fi

dpkg-deb -x "$package" "$work/root"

# Every picture or link the installed README shows is installed with it.
readme=$work/root$doc/README.md
while read -r target; do
    case $target in
        http://* | https://* | mailto:* | \#*) continue ;;
    esac
    [ -e "$work/root$doc/${target%%#*}" ] || fail "the installed README points at $target, which is not installed"
done < <(grep -o '](\([^)]*\))' "$readme" | sed 's/^](//; s/)$//')

expected=$(printf '\033[0m'; tr -d '\r' <"$work/root/usr/share/comfort-advisor/screen01.pix")
if ! (cd / && timeout 30 "$work/root/usr/bin/comfort-advisor" </dev/null >"$work/out") ||
    ! cmp -s -n "${#expected}" <(printf '%s' "$expected") "$work/out"; then
    fail "the unpacked launcher did not paint the title"
fi

# The Debian changelog and CHANGELOG.md tell the same releases, the newest being this version.
debian_versions=$(sed -n 's/^comfort-advisor (\([^)]*\)).*/\1/p' "$source/packaging/changelog")
markdown_versions=$(sed -n 's/^## \([0-9][^ ]*\).*/\1/p' "$source/CHANGELOG.md")
if [ "$debian_versions" != "$markdown_versions" ]; then
    fail "packaging/changelog and CHANGELOG.md list different releases:" $debian_versions "/" \
        $markdown_versions
fi
if [ "${debian_versions%%$'\n'*}" != "$(dpkg-deb -f "$package" Version)" ]; then
    fail "the newest changelog entry is not the package's version $(dpkg-deb -f "$package" Version)"
fi

# Without dpkg-shlibdeps the Depends line cannot be worked out: cpack must stop and say so.
if "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/no-shlibdeps" \
    -D SHLIBDEPS_EXECUTABLE=/nonexistent/dpkg-shlibdeps >"$work/refused" 2>&1; then
    fail "cpack made a package without dpkg-shlibdeps"
elif ! grep -q 'dpkg-shlibdeps is not installed' "$work/refused"; then
    fail "cpack failed without dpkg-shlibdeps but did not say why:"
    cat "$work/refused"
fi

# Where there is no dpkg-deb, cpack makes a tarball of the same installed tree instead. The
# missing program is a false value: find_program looks again for one that is NOTFOUND.
if "$cmake" "$build" -D COMFORT_DPKG_DEB=OFF >"$work/tarball.log" 2>&1 &&
    "$cpack" --config "$build/CPackConfig.cmake" -B "$work/tarball" >>"$work/tarball.log" 2>&1; then
    tar -tzf "$work"/tarball/comfort-advisor-*.tar.gz | grep -v '/$' | sed 's|^[^/]*/|/usr/|' |
        sort >"$work/tarred"
    sort "$work/files" | grep -v '/$' >"$work/debian-files"
    if ! diff "$work/debian-files" "$work/tarred" >"$work/tarball.diff"; then
        fail "the tarball does not hold what the package installs (< package only, > tarball only):"
        head -n 20 "$work/tarball.diff"
    fi
else
    fail "cpack made no tarball without dpkg-deb:"
    cat "$work/tarball.log"
fi

if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    "$cpack" --config "$build/CPackSourceConfig.cmake" -B "$work/source" >/dev/null
    tar -tzf "$work"/source/comfort-advisor-*.tar.gz | grep -v '/$' | sed 's|^[^/]*/||' |
        sort >"$work/packed"
    (cd "$source" && git ls-files | while read -r path; do [ -e "$path" ] && echo "$path"; done) |
        sort >"$work/tracked"
    if ! diff "$work/tracked" "$work/packed" >"$work/source.diff"; then
        fail "the source tarball is not the tracked files (< tracked only, > packed only):"
        head -n 20 "$work/source.diff"
    fi
fi
exit "$failed"
