// Any typed line, read into the five-character entry field and converted: nothing is read or
// written outside the field, the field holds the line's first five characters (carriage
// returns dropped), the rest of the line is consumed and nothing after it, and the value is
// the standard conversion of the stored text, saturated to 16 bits.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string line = bytes.substr(0, bytes.find('\n'));
    const std::string input = line + "\nafter";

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

    std::string kept;
    for (const char c : line) {
        if (c != '\r' && kept.size() < FIELD_SIZE - 1) {
            kept += c;
        }
    }
    check(static_cast<std::size_t>(consumed) == line.size() + 1, "the line alone is consumed");
    check(std::memcmp(field.get(), kept.c_str(), kept.size() + 1) == 0, "the field's text");
    errno = 0;
    const long standard = std::strtol(field.get(), nullptr, 10);
    check(value == saturated(standard), "the conversion");
    return 0;
}
