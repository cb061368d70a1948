// Any typed input, read into the five-character entry field and converted: nothing is read or
// written outside the field, the field holds what the editing keys leave of the printable
// characters that fit, the line is consumed up to its Enter and nothing after it, and the
// value is the standard conversion of the stored text, saturated to 16 bits. The keys are the
// program's own key reader's, taken from the same input first.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "advisor/number_entry.h"
#include "screen/repaint.h"

namespace {

constexpr std::size_t FIELD_SIZE = 6;

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

long saturated(long value) {
    const long lowest = std::numeric_limits<std::int16_t>::min();
    const long highest = std::numeric_limits<std::int16_t>::max();
    return value < lowest ? lowest : value > highest ? highest : value;
}

// What the field keeps of the line, given its keys as the program's own reader takes them.
std::string expected_field(const std::vector<int>& keys) {
    std::string kept;
    for (const int key : keys) {
        if (key == 0x7F || key == 0x08) {
            if (!kept.empty()) {
                kept.pop_back();
            }
        } else if (key == 0x15) {
            kept.clear();
        } else if (key == 0x17) {
            while (!kept.empty() && kept.back() == ' ') {
                kept.pop_back();
            }
            while (!kept.empty() && kept.back() != ' ') {
                kept.pop_back();
            }
        } else if (key >= ' ' && key <= '~' && kept.size() < FIELD_SIZE - 1) {
            kept += static_cast<char>(key);
        }
    }
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // After the bytes, a BEL ends a terminal string left open, and four line ends follow: a
    // sequence left open takes up to three of them (a mouse report's values), and the one after
    // them ends the line for sure. Nothing of "after" is ever read.
    const std::string tail = "after";
    const std::string input =
        std::string(reinterpret_cast<const char*>(data), size) + "\a\n\n\n\n" + tail;

    // The input on standard input from a file, which is always ready: a sequence left open
    // ends at once on the next byte, never on a wait.
    const int file = memfd_create("line", MFD_CLOEXEC);
    check(file >= 0, "memfd_create");
    check(write(file, input.data(), input.size()) == static_cast<ssize_t>(input.size()), "write");
    lseek(file, 0, SEEK_SET);
    const int saved_input = dup(STDIN_FILENO);
    dup2(file, STDIN_FILENO);

    // The line's keys as the program's own reader takes them, and where they end.
    std::vector<int> keys;
    for (int key = read_key(); key != '\n'; key = read_key()) {
        keys.push_back(key);
    }
    const off_t line_end = lseek(STDIN_FILENO, 0, SEEK_CUR);
    check(static_cast<std::size_t>(line_end) <= input.size() - tail.size(), "the line has an end");

    // The same input again, through the entry. Exactly the field's size on the heap, so the
    // address sanitizer sees any step outside.
    lseek(STDIN_FILENO, 0, SEEK_SET);
    const auto field = std::make_unique<char[]>(FIELD_SIZE);
    const std::int16_t value = read_number(std::span<char>(field.get(), FIELD_SIZE));

    const off_t consumed = lseek(STDIN_FILENO, 0, SEEK_CUR);
    dup2(saved_input, STDIN_FILENO);
    close(saved_input);
    close(file);

    check(consumed == line_end, "the line alone is consumed");
    const std::string kept = expected_field(keys);
    check(std::memcmp(field.get(), kept.c_str(), kept.size() + 1) == 0, "the field's text");
    errno = 0;
    const long standard = std::strtol(field.get(), nullptr, 10);
    check(value == saturated(standard), "the conversion");
    return 0;
}
