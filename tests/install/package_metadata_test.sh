#!/usr/bin/env bash
# The RPM spec and the PKGBUILD say what the Debian package says: the version and summary cpack
# is given (packaging/install.cmake), the spec its description too, and the spec's changelog is
# the Debian changelog (packaging/changelog) entry for entry, in RPM's form. On a difference the
# test prints what the file should hold.
set -euo pipefail
export LC_ALL=C

cmake=$1
cpack_config=$2
source=$3
spec=$source/packaging/rpm/comfort-advisor.spec
pkgbuild=$source/packaging/arch/PKGBUILD

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# What cpack gives the Debian package, one value to a file.
cat >"$work/values.cmake" <<EOF
include("$cpack_config")
file(WRITE "$work/version" "\${CPACK_PACKAGE_VERSION}")
file(WRITE "$work/summary" "\${CPACK_PACKAGE_DESCRIPTION_SUMMARY}")
file(WRITE "$work/description" "\${CPACK_PACKAGE_DESCRIPTION}\n")
file(WRITE "$work/homepage" "\${CPACK_DEBIAN_PACKAGE_HOMEPAGE}")
EOF
"$cmake" -P "$work/values.cmake"
version=$(cat "$work/version")
summary=$(cat "$work/summary")
homepage=$(cat "$work/homepage")

spec_tag() {
    sed -n "s/^$1: *//p" "$spec"
}
# A PKGBUILD's value, quoted or not (makepkg's own parser would run the file).
pkgbuild_value() {
    sed -n "s/^$1=//p" "$pkgbuild" | sed "s/^'\(.*\)'$/\1/; s/^\"\(.*\)\"$/\1/"
}
check() {
    [ "$2" = "$3" ] || fail "$1 is '$2', not '$3'"
}

check "the spec's Version" "$(spec_tag Version)" "$version"
check "the spec's Release" "$(spec_tag Release)" "1%{?dist}"
# RPM's summaries begin with a capital (rpmlint), Debian's do not.
check "the spec's Summary" "$(spec_tag Summary)" "${summary^}"
check "the spec's URL" "$(spec_tag URL)" "$homepage"
check "the PKGBUILD's pkgver" "$(pkgbuild_value pkgver)" "$version"
check "the PKGBUILD's pkgrel" "$(pkgbuild_value pkgrel)" 1
check "the PKGBUILD's pkgdesc" "$(pkgbuild_value pkgdesc)" "$summary"
check "the PKGBUILD's url" "$(pkgbuild_value url)" "$homepage"

newest=$(sed -n '1s/^comfort-advisor (\([^)]*\)).*/\1/p' "$source/packaging/changelog")
check "the newest entry of packaging/changelog" "$newest" "$version"

# The spec's sections: from its heading to the next one.
spec_section() {
    awk -v name="$1" '/^%[a-z]+( |$)/ { inside = ($1 == name); next } inside' "$spec"
}
spec_section %description | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' >"$work/spec-description"
if ! diff -u "$work/description" "$work/spec-description"; then
    fail "the spec's %description is not the Debian package's description (above)"
fi

# The Debian changelog in RPM's form: each entry's heading from its trailer line (date, who,
# version-release), its items as "- " lines, continuation lines indented by two.
awk '
/^comfort-advisor \(/ { version = $2; gsub(/[()]/, "", version); count = 0; next }
/^  \* / { lines[++count] = "- " substr($0, 5); next }
/^    / { lines[++count] = "  " substr($0, 5); next }
/^ -- / {
    who = $0; sub(/^ -- /, "", who); sub(/  .*/, "", who)
    date = $0; sub(/.*>  /, "", date)
    split(date, part, /[ ,]+/)  # Fri, 25 Dec 2026 12:00:00 +0000
    printf "%s* %s %s %s %s %s - %s-1\n", (entries++ ? "\n" : ""), part[1], part[3], part[2],
        part[4], who, version
    for (i = 1; i <= count; i++) print lines[i]
}' "$source/packaging/changelog" >"$work/changelog"
spec_section %changelog >"$work/spec-changelog"
if ! diff -u "$work/spec-changelog" "$work/changelog" >"$work/changelog.diff"; then
    fail "the spec's %changelog is not packaging/changelog (- spec, + from the Debian changelog):"
    cat "$work/changelog.diff"
fi
exit "$failed"
