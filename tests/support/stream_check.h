#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What a terminal's parser makes of a stream of output, read the way terminals read it: ESC
// starts a sequence in any state, CAN and SUB abort one, the text is UTF-8. The end-to-end tests
// run every byte the program wrote through it.
struct StreamCheck {
    // Empty when the stream parses; otherwise what is wrong, where, and the bytes around it.
    std::string fault;
    // What the stream leaves the terminal with at its end.
    bool cursor_shown = true;
    bool attributes_plain = true;
};

struct StreamRules {
    // The stream's end is the program's end: it must not stop inside a sequence or a character.
    // Not so where the program was killed or its terminal hung up under it.
    bool complete = true;
    // Bytes that are not UTF-8 are let through, for a picture whose own bytes are malformed.
    bool malformed_text_allowed = false;
};

StreamCheck check_stream(std::string_view bytes, StreamRules rules = {});

// The bytes around `at`, escaped so that a failure message shows every control byte, with
// "<HERE>" at `at`.
std::string bytes_around(std::string_view bytes, std::size_t at);
