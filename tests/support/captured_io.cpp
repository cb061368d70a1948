/*
 * Lets a callback run against real standard descriptors whose data lives in memory. Input and
 * output follow the same path: create an anonymous file, swap it in for the callback, restore the
 * descriptor, then inspect the file.
 */
#include "captured_io.h"

#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

int memory_file(std::string_view contents) {
    const int file = memfd_create("captured", MFD_CLOEXEC);
    if (file < 0) {
        throw std::runtime_error("memfd_create failed");
    }
    if (!contents.empty() &&
        write(file, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size())) {
        throw std::runtime_error("write to memfd failed");
    }
    // Writing moved the offset to the end, where a reader would find nothing.
    lseek(file, 0, SEEK_SET);
    return file;
}

// Puts `file` in place of descriptor `target` while `action` runs.
void redirected(int target, int file, const std::function<void()>& action) {
    const int saved = dup(target);
    dup2(file, target);
    try {
        action();
    } catch (...) {
        // Restored before rethrowing, so handlers further up use the original descriptor.
        dup2(saved, target);
        close(saved);
        throw;
    }
    dup2(saved, target);
    close(saved);
}

}  // namespace

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

std::string capture_output(const std::function<void()>& action) {
    const int file = memory_file({});
    redirected(STDOUT_FILENO, file, action);
    std::string out;
    // The duplicate shares its offset with `file`, which now stands after the action's output.
    lseek(file, 0, SEEK_SET);
    char chunk[4096];
    ssize_t count = 0;
    while ((count = read(file, chunk, sizeof chunk)) > 0) {
        out.append(chunk, static_cast<std::size_t>(count));
    }
    close(file);
    return out;
}

std::size_t with_input(std::string_view input, const std::function<void()>& action) {
    const int file = memory_file(input);
    redirected(STDIN_FILENO, file, action);
    // The shared offset counts bytes fetched, including any a buffered reader took ahead: at 4 of
    // 10 bytes, 6 are left.
    const off_t position = lseek(file, 0, SEEK_CUR);
    close(file);
    return input.size() - static_cast<std::size_t>(position);
}
