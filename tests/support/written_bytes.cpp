/*
 * Reads a process's write count from /proc and compares it with the terminal's output, carriage
 * returns left out.
 */
#include "written_bytes.h"

#include <algorithm>
#include <fstream>

long long bytes_written(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long long value = 0;
    while (file >> key >> value) {
        if (key == "wchar:") {
            return value;
        }
    }
    return -1;
}

bool delivered_all(const std::string& delivered, long long written) {
    // For "ab\r\n" delivered, 4 - 1 leaves the 3 bytes written.
    const auto returns = std::count(delivered.begin(), delivered.end(), '\r');
    return static_cast<long long>(delivered.size()) - returns >= written;
}
