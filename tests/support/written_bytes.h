#pragma once

#include <sys/types.h>

#include <string>

// The bytes a process has handed to write() so far, to any file (its /proc/PID/io); -1 once it
// is gone.
long long bytes_written(pid_t pid);

// Whether `delivered`, what came out of the terminal, holds at least `written` bytes of the
// program's: each of its line ends comes as CR LF, and it writes no CR of its own.
bool delivered_all(const std::string& delivered, long long written);
