#!/usr/bin/env bash
# The RPM recipe (comfort-advisor.spec) and the PKGBUILD say what the Debian package says: the
# version and summary cpack is given (packaging/install.cmake), the recipe its description too,
# and the recipe's changelog is the Debian changelog (packaging/changelog) entry for entry, in
# RPM's form. The recipe and the README ask for the CMake that CMakeLists.txt requires. On a
# difference the test prints what the file should hold.
set -euo pipefail
export LC_ALL=C

cmake=$1
cpack_config=$2
source=$3
recipe=$source/packaging/rpm/comfort-advisor.spec
pkgbuild=$source/packaging/arch/PKGBUILD
# shellcheck source=package_support.sh
. "$(dirname "$0")/package_support.sh"

begin_work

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

recipe_tag() {
    sed -n "s/^$1: *//p" "$recipe"
}
# A PKGBUILD's value, quoted or not (makepkg's own parser would run the file).
pkgbuild_value() {
    sed -n "s/^$1=//p" "$pkgbuild" | sed "s/^'\(.*\)'$/\1/; s/^\"\(.*\)\"$/\1/"
}
check() {
    [ "$2" = "$3" ] || fail "$1 is '$2', not '$3'"
}

check "the recipe's Version" "$(recipe_tag Version)" "$version"
check "the recipe's Release" "$(recipe_tag Release)" "1%{?dist}"
# RPM's summaries begin with a capital (rpmlint), Debian's do not.
capital=$(printf '%s' "${summary:0:1}" | tr '[:lower:]' '[:upper:]')
check "the recipe's Summary" "$(recipe_tag Summary)" "$capital${summary:1}"
check "the recipe's URL" "$(recipe_tag URL)" "$homepage"
check "the PKGBUILD's pkgver" "$(pkgbuild_value pkgver)" "$version"
check "the PKGBUILD's pkgrel" "$(pkgbuild_value pkgrel)" 1
check "the PKGBUILD's pkgdesc" "$(pkgbuild_value pkgdesc)" "$summary"
check "the PKGBUILD's url" "$(pkgbuild_value url)" "$homepage"

# One oldest CMake everywhere: the build's own, the recipe's and the README's.
cmake_minimum=$(sed -n 's/^cmake_minimum_required(VERSION \([0-9.]*\)).*/\1/p' "$source/CMakeLists.txt")
check "the recipe's BuildRequires on cmake" \
    "$(sed -n 's/^BuildRequires: *cmake >= *//p' "$recipe")" "$cmake_minimum"
readme_cmake=$(grep -o 'CMake [0-9.]* or later' "$source/README.md" | sort -u | tr '\n' ' ')
check "the README's oldest CMake" "$readme_cmake" "CMake $cmake_minimum or later "

newest=$(sed -n '1s/^comfort-advisor (\([^)]*\)).*/\1/p' "$source/packaging/changelog")
check "the newest entry of packaging/changelog" "$newest" "$version"
# Without SOURCE_DATE_EPOCH the Arch package takes its time from the newest entry's date.
released=$(sed -n 's/^ -- .*>  //p' "$source/packaging/changelog" | head -n 1)
check "the PKGBUILD's _released" "$(pkgbuild_value _released)" "$released"

# The recipe's sections: from its heading to the next one.
recipe_section() {
    awk -v name="$1" '/^%[a-z]+( |$)/ { inside = ($1 == name); next } inside' "$recipe"
}
recipe_section %description | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' >"$work/recipe-description"
if ! diff -u "$work/description" "$work/recipe-description"; then
    fail "the recipe's %description is not the Debian package's description (above)"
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
recipe_section %changelog >"$work/recipe-changelog"
if ! diff -u "$work/recipe-changelog" "$work/changelog" >"$work/changelog.diff"; then
    fail "the recipe's %changelog is not packaging/changelog" \
        "(- recipe, + from the Debian changelog):"
    cat "$work/changelog.diff"
fi
exit "$failed"
