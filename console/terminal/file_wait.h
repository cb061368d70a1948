#pragma once

#include <unistd.h>
#include <cerrno>
#include <cstddef>

// Waiting on one file, and on a second one to be woken by (the signals' wake-up pipe), with
// poll() where it waits on the file and select() where it does not: some systems' poll()
// answers POLLNVAL for a terminal at once. Nothing here acts on what woke the wait.

inline constexpr int WAIT_FOREVER = -1;

enum WaitResult {
    WAIT_READY,      // a byte can be read, or at least one written, without blocking
    WAIT_TIMED_OUT,  // nothing within the time given
    WAIT_WOKEN,      // the waker became readable first, or a signal cut the wait short
    WAIT_FAILED,     // the file cannot be waited on at all: neither poll() nor select() takes it
};

enum Direction { FOR_READING, FOR_WRITING };

// At most `milliseconds`, or WAIT_FOREVER. `file` or `waker` may be -1 for none. Calls poll()
// and select() only, so a signal handler may use it.
WaitResult wait_on(int file, Direction direction, int waker, int milliseconds);

// The program's handlers are installed without SA_RESTART, so that a wait ends when a signal
// comes; every other call that a signal can cut short (open, tcgetattr, tcsetattr, fcntl,
// ioctl) is made again through this. close() is never made again: on Linux the descriptor is
// gone even when it reports EINTR.
template <typename Call>
auto retried(Call call) {
    for (;;) {
        const auto result = call();
        if (result != -1 || errno != EINTR) {
            return result;
        }
    }
}

enum WriteEnd { WRITE_DONE, WRITE_STOPPED, WRITE_FAILED };
struct Written {
    std::size_t count;
    WriteEnd end;
};

// The one write loop: goes on after interrupted and partial writes until every byte is written,
// the file fails for good, or the caller stops it. Before each write, `chunk(done, behind)`
// says how many of the bytes from `done` on to write next, 0 to stop there; `behind` is whether
// the file has yet failed to take a write whole. Where a file left non-blocking has no room,
// `room(done)` waits for it, false when the write is to fail rather than wait. The callers
// differ only in these two: how long they wait, and where they may stop.
template <typename Chunk, typename Room>
Written write_loop(int file, const char* bytes, std::size_t count, Chunk chunk, Room room) {
    std::size_t done = 0;
    bool behind = false;
    while (done < count) {
        const std::size_t next = chunk(done, behind);
        if (next == 0) {
            return {done, WRITE_STOPPED};
        }
        const ssize_t written = write(file, bytes + done, next);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            behind = behind || static_cast<std::size_t>(written) < next;
            continue;
        }
        if (written == 0 || (errno != EINTR && errno != EAGAIN)) {
            return {done, WRITE_FAILED};
        }
        behind = true;
        if (errno == EAGAIN && !room(done)) {
            return {done, WRITE_FAILED};
        }
    }
    return {done, WRITE_DONE};
}
