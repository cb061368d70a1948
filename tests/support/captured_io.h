#pragma once

#include <functional>
#include <string>
#include <string_view>

// The whole contents of a file, or nothing if it cannot be read.
std::string read_file(const std::string& path);

// Runs `action` with standard output going to an in-memory file and returns what it wrote.
std::string capture_output(const std::function<void()>& action);

// Runs `action` with standard input coming from `input`; returns how many bytes of it were
// left unread.
std::size_t with_input(std::string_view input, const std::function<void()>& action);
