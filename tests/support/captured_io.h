#pragma once

#include <functional>
#include <string>
#include <string_view>

// Runs `action` with standard output going to an in-memory file and returns what it wrote.
std::string capture_output(const std::function<void()>& action);

// Runs `action` with standard input coming from `input`; returns how many bytes of it were
// left unread.
std::size_t with_input(std::string_view input, const std::function<void()>& action);
