// Any typed input, read into the five-character entry field and converted: nothing is read or
// written outside the field, the field holds what the editing keys leave of the printable
// characters that fit, the line is consumed up to its Enter and nothing after it, and the
// value is the standard conversion of the stored text, saturated to 16 bits.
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

#include "advisor/number_entry.h"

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

// The keys of the input as a keyboard sends them, escape sequences taken whole.
struct KeyReader {
    const std::string& input;
    std::size_t next = 0;
    int held = -1;

    int byte() {
        return next < input.size() ? static_cast<unsigned char>(input[next++]) : -1;
    }

    // The next byte of a sequence; an ESC is none, but begins the next key.
    int sequence_byte() {
        const int b = byte();
        if (b == 27) {
            held = 27;
            return -1;
        }
        return b;
    }

    int key() {
        int first = held;
        held = -1;
        if (first < 0) {
            first = byte();
        }
        if (first != 27) {
            return first;
        }
        int b = byte();
        if (b == 27) {
            b = sequence_byte();
        }
        if (b == 'O') {
            sequence_byte();
        } else if (b == '[') {
            b = sequence_byte();
            if (b == '[') {
                sequence_byte();
            } else if (b == 'M') {
                byte();
                byte();
                byte();
            } else {
                while (b >= 0x20 && b <= 0x3F) {
                    b = sequence_byte();
                }
                if (b >= 0 && (b < 0x40 || b > 0x7E)) {
                    held = b;
                }
            }
        }
        return 27;
    }
};

// What the field keeps of the line, and how much of the input the line takes.
std::string expected_field(const std::string& input, std::size_t& consumed) {
    KeyReader reader{input};
    std::string kept;
    for (int key = reader.key(); key != '\n'; key = reader.key()) {
        check(key >= 0, "the line has an end");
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
    consumed = reader.next;
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Four line ends after the bytes: a sequence left open at the end takes up to three (a
    // mouse report's), and the one after them ends the line for sure.
    const std::string input =
        std::string(reinterpret_cast<const char*>(data), size) + "\n\n\n\nafter";

    const int file = memfd_create("line", MFD_CLOEXEC);
    check(file >= 0, "memfd_create");
    check(write(file, input.data(), input.size()) == static_cast<ssize_t>(input.size()), "write");
    lseek(file, 0, SEEK_SET);
    const int saved_input = dup(STDIN_FILENO);
    dup2(file, STDIN_FILENO);

    // Exactly the field's size on the heap, so the address sanitizer sees any step outside.
    const auto field = std::make_unique<char[]>(FIELD_SIZE);
    const std::int16_t value = read_number(std::span<char>(field.get(), FIELD_SIZE));

    const off_t consumed = lseek(STDIN_FILENO, 0, SEEK_CUR);
    dup2(saved_input, STDIN_FILENO);
    close(saved_input);
    close(file);

    std::size_t line_length = 0;
    const std::string kept = expected_field(input, line_length);
    check(static_cast<std::size_t>(consumed) == line_length, "the line alone is consumed");
    check(std::memcmp(field.get(), kept.c_str(), kept.size() + 1) == 0, "the field's text");
    errno = 0;
    const long standard = std::strtol(field.get(), nullptr, 10);
    check(value == saturated(standard), "the conversion");
    return 0;
}
