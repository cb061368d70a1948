# Shared by the package tests (sourced): where every package installs the program, the source
# tarball they are built from, and the installed command run on a terminal.

# A scratch folder in $work, gone at the end (with CLEAN_UP, a command run first), and fail,
# which marks the run failed and says why: exit "$failed" ends the test.
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}
begin_work() {
    work=$(mktemp -d)
    # shellcheck disable=SC2064  # the folder's name, fixed now
    trap "${CLEAN_UP:+$CLEAN_UP; }rm -rf '$work'" EXIT
}

# What the Debian package installs, and so every other package too.
installed_layout=(
    /usr/bin/comfort-advisor
    /usr/libexec/comfort-advisor/comfort-advisor
    /usr/share/comfort-advisor/screen01.pix
    /usr/share/comfort-advisor/screen02.pix
    /usr/share/comfort-advisor/screen03.pix
    /usr/share/comfort-advisor/screen04.pix
    /usr/share/man/man1/comfort-advisor.1.gz
    /usr/share/doc/comfort-advisor/copyright
    /usr/share/doc/comfort-advisor/changelog.gz
    /usr/share/doc/comfort-advisor/README.md
)

# installed_files SOURCE [EXTRA...]: every file cmake --install puts under /usr (no folders),
# sorted: the layout above and the screenshots the installed README shows; then the EXTRA
# paths, such as where a family of packages keeps the licence.
installed_files() {
    local source=$1 screen
    shift
    {
        printf '%s\n' "${installed_layout[@]}" "$@"
        for screen in "$source"/doc/screens/*.svg; do
            echo "/usr/share/doc/comfort-advisor/screens/${screen##*/}"
        done
    } | LC_ALL=C sort
}

# make_source_tarball CMAKE SOURCE WORK: makes the release's source tarball as a release does
# (cpack --config CPackSourceConfig.cmake) in WORK/tarball and prints its path.
make_source_tarball() {
    local cmake=$1 source=$2 work=$3
    local cpack
    cpack=$(dirname "$cmake")/cpack
    if ! { "$cmake" -S "$source" -B "$work/configured" &&
        "$cpack" --config "$work/configured/CPackSourceConfig.cmake" -B "$work/tarball"; } \
        >"$work/tarball.log" 2>&1; then
        cat "$work/tarball.log" >&2
        echo "FAIL: could not make the source tarball" >&2
        return 1
    fi
    ls "$work"/tarball/comfort-advisor-*.tar.gz
}

# The picture's bytes as the program paints them, without carriage returns.
picture_bytes() {
    tr -d '\r' <"$1"
}

# wait_for_output FILE PICTURE PID: waits until the output in FILE (carriage returns dropped,
# as the terminal adds them) holds PICTURE, for at most 20 s and no longer than PID runs.
wait_for_output() {
    local file=$1 picture=$2 pid=$3 deadline=$((SECONDS + 20)) output running=yes
    while :; do
        kill -0 "$pid" 2>/dev/null || running=no
        output=$(tr -d '\r' <"$file")
        [[ $output == *"$picture"* ]] && return 0
        [ "$running" = yes ] && [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# The command is run on a terminal through util-linux's script(1): the script of other systems
# takes other options. Without it the test skips itself (77).
skip_without_terminal_runner() {
    if ! script --version 2>/dev/null | grep -q util-linux; then
        echo "SKIP: script(1) is not util-linux's"
        exit 77
    fi
}

# check_runs_on_pty LAUNCHER PICTURES WORK: starts LAUNCHER from an unrelated folder on an 80x24
# pseudo-terminal, waits until it has painted the title and then the menu from the pictures in
# PICTURES, presses Q, and expects the farewell and status 0. Prints what went wrong and
# returns 1 otherwise.
check_runs_on_pty() {
    local launcher=$1 pictures=$2 work=$3
    local status=0 pid watcher
    mkdir -p "$work/elsewhere"
    rm -f "$work/keys" "$work/pty-output"
    mkfifo "$work/keys"
    # script(1) gives the command a terminal of its own, passes on what is written to the keys
    # pipe as typed keys, and with -e ends with the command's status. The terminal is an xterm
    # whatever the caller's is (TERM=dumb in an editor's shell buffer).
    (cd "$work/elsewhere" && TERM=xterm SHELL=/bin/sh COMFORT_LAUNCHER=$launcher \
        exec script -qefc 'stty cols 80 rows 24 && exec "$COMFORT_LAUNCHER"' /dev/null) \
        <"$work/keys" >"$work/pty-output" 2>&1 &
    pid=$!
    exec {keys}>"$work/keys"
    # The watcher kills the session if it is still there after 40 s. It waits with the shell's
    # own read, on a pipe no one writes to, so that it is one process: killing it leaves no
    # child behind (a sleep would live on for its 40 s).
    rm -f "$work/watch"
    mkfifo "$work/watch"
    (read -r -t 40 <>"$work/watch" || kill -KILL "$pid") >/dev/null 2>&1 &
    watcher=$!
    local failed=""
    local output=$work/pty-output
    if ! wait_for_output "$output" "$(picture_bytes "$pictures/screen01.pix")" "$pid"; then
        failed="painted no title"
    elif ! wait_for_output "$output" "$(picture_bytes "$pictures/screen02.pix")" "$pid"; then
        failed="painted the title but no menu"
    else
        printf q >&"$keys"
        wait_for_output "$output" "$(picture_bytes "$pictures/screen03.pix")" "$pid" ||
            failed="showed no farewell after Q"
    fi
    exec {keys}>&-
    [ -z "$failed" ] || kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" || status=$?
    kill "$watcher" 2>/dev/null || true
    wait "$watcher" 2>/dev/null || true
    if [ -z "$failed" ] && [ "$status" -ne 0 ]; then
        failed="ended with status $status after Q"
    fi
    if [ -n "$failed" ]; then
        echo "FAIL: $launcher on a terminal $failed; its output ended with:"
        tr -d '\r' <"$work/pty-output" | tail -c 300 | od -c | tail -n 12
        return 1
    fi
}
