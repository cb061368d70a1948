// Loaded into the program with LD_PRELOAD: poll() as it is on systems whose poll() does not
// wait on devices, answering POLLNVAL at once for a terminal. Everything else goes to the real
// poll(). With it the tests drive the program's select() fallback on Linux.
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace {

using PollFunction = int (*)(pollfd*, nfds_t, int);
PollFunction real_poll = nullptr;

// Looked up before main: the program also waits from its signal handlers.
__attribute__((constructor)) void find_real_poll() {
    real_poll = reinterpret_cast<PollFunction>(dlsym(RTLD_NEXT, "poll"));
}

}  // namespace

extern "C" int poll(pollfd* files, nfds_t count, int milliseconds) {
    const int saved_errno = errno;
    int terminals = 0;
    for (nfds_t i = 0; i < count; ++i) {
        files[i].revents = 0;
        if (files[i].fd >= 0 && isatty(files[i].fd) != 0) {
            files[i].revents = POLLNVAL;
            ++terminals;
        }
    }
    errno = saved_errno;
    if (terminals > 0) {
        return terminals;
    }
    return real_poll(files, count, milliseconds);
}

// What a fortified build calls instead of poll().
extern "C" int __poll_chk(pollfd* files, nfds_t count, int milliseconds, std::size_t) {
    return poll(files, count, milliseconds);
}
