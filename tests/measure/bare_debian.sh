#!/usr/bin/env bash
# Measures what README.md says a bare Debian 12 needs and takes: makes a fresh minbase root with
# debootstrap, follows the README's steps in it one by one (apt-get update, g++ cmake make, git
# and a clone of this source, make build, what make test installs, make test as root and as an
# ordinary user), and prints each figure with how it was taken. The README's figures are this
# script's output.
#   bash tests/measure/bare_debian.sh [--cpus LIST] [FOLDER]
# As root (debootstrap and chroot need it), on Debian or any system with debootstrap. FOLDER
# (default /var/tmp/comfort-advisor-measure) gets the root and the logs; an earlier root there is
# removed first. --cpus runs the builds and tests on those processors alone (taskset's list, as
# 0-7), so that the times can be compared across machines. What is measured is this source's
# last commit, cloned as a user would clone it: uncommitted changes are left out.
set -euo pipefail
export LC_ALL=C

source=$(cd "$(dirname "$0")/../.." && pwd)
cpus=""
if [ "${1:-}" = --cpus ]; then
    cpus=$2
    shift 2
fi
folder=${1:-/var/tmp/comfort-advisor-measure}
root=$folder/root
logs=$folder/logs
suite=bookworm

if [ "$(id -u)" -ne 0 ]; then
    echo "This needs root: debootstrap makes the root, and the steps run in it through chroot." >&2
    exit 1
fi
need_debootstrap=()
command -v debootstrap >/dev/null 2>&1 || need_debootstrap+=(debootstrap)
if [ -n "$cpus" ] && ! command -v taskset >/dev/null 2>&1; then
    need_debootstrap+=(util-linux)
fi
if [ ${#need_debootstrap[@]} -gt 0 ]; then
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "Missing: ${need_debootstrap[*]}; install it with this system's package manager." >&2
        exit 1
    fi
    echo "Installing on this machine: ${need_debootstrap[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need_debootstrap[@]}" >/dev/null ||
        { apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -qq "${need_debootstrap[@]}" >/dev/null; }
fi
if ! git -C "$source" rev-parse --verify -q HEAD >/dev/null; then
    echo "$source is not a git clone with a commit: nothing to clone from." >&2
    exit 1
fi

# The root's mounts, undone however the script ends.
mounted=()
unmount_all() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -l "${mounted[$i]}" 2>/dev/null || true
    done
    mounted=()
}
trap unmount_all EXIT
mount_in_root() {
    local place=$root$1
    shift
    mkdir -p "$place"
    mount "$@" "$place"
    mounted+=("$place")
}

if grep -q " $folder/" /proc/mounts; then
    echo "Something is still mounted under $folder: unmount it first." >&2
    exit 1
fi
rm -rf --one-file-system "$folder"
mkdir -p "$root" "$logs"

# The figures, printed as they come and once more together at the end.
figures=()
say() {
    echo "$*"
    figures+=("$*")
}
mib() { awk -v b="$1" 'BEGIN { printf "%.1f MiB", b / 1048576 }'; }
# The whole root, one file system, build folders and the clones left out.
size() {
    du -sx -B1 --exclude="$root/root/comfort-advisor" --exclude="$root/home" "$root" | cut -f1
}
packages() {
    chroot "$root" dpkg-query -W -f='${Status}\n' | grep -c 'install ok installed'
}
clean() { chroot "$root" apt-get clean; }
now() { date +%s.%N; }
duration() {
    awk -v s="$1" -v e="$2" 'BEGIN { t = e - s; printf "%d min %02d s", t / 60, t % 60 }'
}
# A login's environment in the root: no locale set (as a minbase root has none), the caller's
# TERM, on the chosen processors.
in_root() {
    local user=$1 home=$2
    shift 2
    local pin=()
    [ -n "$cpus" ] && pin=(taskset -c "$cpus")
    "${pin[@]}" chroot "$root" runuser -u "$user" -- env -i HOME="$home" USER="$user" \
        LOGNAME="$user" SHELL=/bin/bash TERM="${TERM:-xterm}" \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin bash -c "cd && $*"
}
# Runs a step in the root and says how long it took and whether it passed.
failures=0
timed() {
    local label=$1 user=$2 home=$3 log=$logs/$4
    shift 4
    local start end status=0
    start=$(now)
    in_root "$user" "$home" "$@" >"$log" 2>&1 || status=$?
    end=$(now)
    if [ "$status" -eq 0 ]; then
        say "$label: $(duration "$start" "$end")"
    else
        say "$label: $(duration "$start" "$end"), FAILED with status $status (see $log)"
        failures=$((failures + 1))
    fi
    # make test ends with what skipped and why; kept with the figure.
    if grep -q '^Skipped' "$log"; then
        sed -n '/^Skipped/,$p' "$log" | sed 's/^/    /'
    fi
}

cpu_model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)
say "Measured on $(date -u '+%Y-%m-%d'), $cpu_model, $(nproc --all) processors," \
    "$(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)," \
    "Linux $(uname -r); builds and tests on ${cpus:+processors $cpus, }$(
        if [ -n "$cpus" ]; then taskset -c "$cpus" nproc; else nproc; fi) processors;" \
    "load average at the start $(cut -d' ' -f1-3 /proc/loadavg)."
say "Source: commit $(git -C "$source" rev-parse --short HEAD) of $(git -C "$source" log -1 --format=%cs)."
say "Sizes: growth of du -sx -B1 of the whole root after apt-get clean, in MiB (2^20 bytes)."
say "Every step in the root with TERM=${TERM:-xterm}, no locale set, umask $(umask)."

start=$(now)
debootstrap --variant=minbase "$suite" "$root" >"$logs/debootstrap.log" 2>&1
end=$(now)
left=$(size)
clean
base=$(size)
base_packages=$(packages)
say "debootstrap --variant=minbase $suite: $base_packages packages, $(mib "$base")" \
    "($(mib "$left") as debootstrap leaves it), $(duration "$start" "$end")."

# What the tests need of a running system: processes (/proc/PID/syscall) and pseudo-terminals.
mount_in_root /proc -t proc proc
mount_in_root /dev/pts -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts
ln -sf pts/ptmx "$root/dev/ptmx"
cp /etc/resolv.conf "$root/etc/resolv.conf"

before=$(size)
timed "apt-get update" root /root apt-update.log "apt-get update"
clean
after=$(size)
say "apt-get update adds $(mib $((after - before))) of package lists."

step_install() {
    local what=$1
    shift
    local count_before size_before count_after size_after
    count_before=$(packages)
    size_before=$(size)
    timed "apt-get install $what" root /root "install-${what// /-}.log" \
        "DEBIAN_FRONTEND=noninteractive apt-get install -y $*"
    clean
    count_after=$(packages)
    size_after=$(size)
    say "apt-get install $what adds $((count_after - count_before)) packages," \
        "$(mib $((size_after - size_before)))."
}
step_install "g++ cmake make" g++ cmake make
step_install git git

# The source, as a clone: from a bundle of this source's last commit, where a user clones from the
# project's address.
git -C "$source" bundle create "$root/tmp/comfort-advisor.bundle" HEAD >/dev/null 2>&1
chmod 644 "$root/tmp/comfort-advisor.bundle"
clone="git -c advice.detachedHead=false clone -q /tmp/comfort-advisor.bundle comfort-advisor"
in_root root /root "$clone"

timed "make build (what make run builds), as root" root /root make-build.log \
    "cd comfort-advisor && make build"

count_before=$(packages)
size_before=$(size)
timed "what make test installs (tests/install-test-deps.sh), as root" root /root test-deps.log \
    "cd comfort-advisor && bash tests/install-test-deps.sh"
clean
say "make test installs $(($(packages) - count_before)) packages," \
    "$(mib $(($(size) - size_before)))."
say "In all above the minbase, package lists included, build folders left out:" \
    "$(($(packages) - base_packages)) packages, $(mib $(($(size) - base)))."

timed "make test as root, from empty build folders" root /root make-test-root-empty.log \
    "cd comfort-advisor && rm -rf build && make test"
timed "make test as root, the builds kept" root /root make-test-root-kept.log \
    "cd comfort-advisor && make test"

chroot "$root" useradd --create-home --shell /bin/bash user
in_root user /home/user "$clone"
timed "make test as an ordinary user, from empty build folders" user /home/user \
    make-test-user-empty.log "cd comfort-advisor && make test"
timed "make test as an ordinary user, the builds kept" user /home/user make-test-user-kept.log \
    "cd comfort-advisor && make test"

echo
echo "All the figures:"
printf '%s\n' "${figures[@]}"
exit $((failures > 0))
