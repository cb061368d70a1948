#!/usr/bin/env bash
# The RPM package, built with rpmbuild from the source tarball as a packager builds it, signed,
# passes rpmlint (the recipe, the binary and the source package), holds the Debian package's
# layout plus the licence, needs only the C library and a shell, and once installed into a
# scratch root its command runs on a terminal. Skips itself (77) where rpm's tools are missing.
set -euo pipefail
export LC_ALL=C

cmake=$1
source=$2
here=$(dirname "$0")
# shellcheck source=package_support.sh
. "$here/package_support.sh"

for tool in rpmbuild rpmlint rpmsign rpm rpm2archive gpg gpg-agent; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (Debian packages rpm, rpmlint, gpg, gpg-agent)"
        exit 77
    fi
done

skip_without_terminal_runner

# The key's agent, which signing starts, ends with the run.
CLEAN_UP='gpgconf --kill gpg-agent 2>/dev/null || true'
begin_work

tarball=$(make_source_tarball "$cmake" "$source" "$work")

# rpm's own settings for this build alone: its folders, its database and the key it signs
# with, all in the scratch folder, so nothing of the machine's rpm or gpg is touched.
export HOME=$work/home GNUPGHOME=$work/gnupg
mkdir -p "$HOME" "$work/rpmbuild/SOURCES"
install -d -m 700 "$GNUPGHOME"
cp "$tarball" "$work/rpmbuild/SOURCES/"
signer=packages@comfort-advisor.invalid
cat >"$HOME/.rpmmacros" <<EOF
%_topdir $work/rpmbuild
%_dbpath $work/rpmdb
%packager Comfort Advisor maintainers <maintainers@comfort-advisor.org>
%__gpg $(command -v gpg)
%_gpg_name $signer
EOF

# A copy of the recipe with the usual mode, whatever the checkout's: the source package keeps
# that mode, and rpmlint would warn of one writable by the group.
recipe=$work/recipe/comfort-advisor.spec
install -D -m 644 "$source/packaging/rpm/comfort-advisor.spec" "$recipe"
if ! rpmbuild -ba --nodeps "$recipe" >"$work/rpmbuild.log" 2>&1; then
    # Build dependencies are checked against rpm's own database, which on Debian is empty.
    cat "$work/rpmbuild.log"
    echo "FAIL: rpmbuild could not build the packages"
    exit 1
fi
package=$(ls "$work"/rpmbuild/RPMS/*/comfort-advisor-*.rpm)
source_package=$(ls "$work"/rpmbuild/SRPMS/comfort-advisor-*.src.rpm)

# Signed as a release is signed, here with a key made for this run and known to this database.
gpg --batch --quiet --pinentry-mode loopback --passphrase '' \
    --quick-gen-key "Comfort Advisor packages <$signer>" ed25519 sign never 2>/dev/null
gpg --batch --armor --export "$signer" >"$work/key.asc"
rpm --import "$work/key.asc" 2>/dev/null
if ! rpmsign --addsign "$package" "$source_package" </dev/null >"$work/sign.log" 2>&1 ||
    ! rpm -K "$package" "$source_package" >>"$work/sign.log" 2>&1; then
    cat "$work/sign.log"
    fail "the packages could not be signed and checked"
fi

# No error and no warning, but these two, which README.md names: the README's pictures of the
# screens outweigh the program, and rpmlint 2.4.0 keeps a manual page's section instead of its
# name, so it finds the page of no command (the page is checked below).
rpmlint -c "$source/packaging/rpm/rpmlint.toml" "$recipe" "$package" "$source_package" \
    >"$work/rpmlint" 2>&1 || true
if grep -E ': [EW]: ' "$work/rpmlint" |
    grep -vE ': W: (package-with-huge-docs|no-manual-page-for-binary comfort-advisor$)' |
    grep -q .; then
    fail "rpmlint objects:"
    cat "$work/rpmlint"
elif ! grep -q ' 2 packages and 1 [a-z]* checked' "$work/rpmlint"; then
    fail "rpmlint did not check the recipe and both packages:"
    cat "$work/rpmlint"
fi

# The Debian package's layout and the licence, nothing else (rpm's links from build ids aside).
rpm -qp --qf '[%{FILENAMES} %{FILEMODES:perms}\n]' "$package" 2>/dev/null |
    awk '$2 !~ /^d/ { print $1 }' | grep -v '^/usr/lib/\.build-id/' | sort >"$work/files"
licence=/usr/share/licenses/comfort-advisor/LICENSE
if ! diff <(installed_files "$source" "$licence") "$work/files" >"$work/files.diff"; then
    fail "the package does not hold the expected files (< expected only, > package only):"
    cat "$work/files.diff"
fi
if ! rpm -qp --qf '[%{FILENAMES} %{FILEFLAGS:fflags}\n]' "$package" 2>/dev/null |
    grep -qx '/usr/share/licenses/comfort-advisor/LICENSE l'; then
    fail "the licence is not marked %license"
fi

# What rpm found the package needs: the C library and the launcher's shell, nothing more.
rpm -qp --requires "$package" 2>/dev/null | grep -v '^rpmlib(' >"$work/requires"
if grep -vE '^(/bin/sh|libc\.so\.6\(.*\)\(64bit\)|libc\.so\.6(\(.*\))?|rtld\(GNU_HASH\))$' \
    "$work/requires" | grep -q .; then
    fail "the package needs more than the C library and /bin/sh:"
    cat "$work/requires"
fi

# rpm enters the scratch root with chroot(2), which takes root, or for an ordinary user a user
# namespace of rpm's own. Where the system gives none (inside a chroot, or where they are turned
# off), the package's files are unpacked there as the user instead, with rpm's rpm2archive.
root=$work/root
installed=yes
if [ "$(id -u)" -eq 0 ] || unshare --user --map-root-user --mount true 2>/dev/null; then
    if ! rpm --root "$root" --dbpath /var/lib/rpm --nodeps -i "$package" >"$work/install.log" 2>&1; then
        cat "$work/install.log"
        fail "rpm could not install the package into a scratch root"
        installed=no
    fi
else
    echo "NOTE: rpm --root needs root or a user namespace, and this user may make none:" \
        "the package is unpacked with rpm2archive instead of installed with rpm"
    mkdir "$root"
    if ! { rpm2archive - <"$package" | tar -xzf - -C "$root"; } >"$work/install.log" 2>&1; then
        cat "$work/install.log"
        fail "the package could not be unpacked into a scratch root"
        installed=no
    fi
fi
if [ "$installed" = yes ]; then
    check_runs_on_pty "$root/usr/bin/comfort-advisor" "$root/usr/share/comfort-advisor" "$work" ||
        failed=1
fi
exit "$failed"
