/*
 * Runs a state machine over a stream of terminal output, one byte at a time, and reports the first
 * malformed sequence or character along with the cursor and attribute state at the end. Text in
 * the ground state is checked as UTF-8, with continuations() saying how many bytes are owed; a
 * finished CSI sequence goes to apply_csi(), which updates the result. A fault puts the machine
 * back in the ground state and reading goes on. bytes_around() renders the surroundings of a fault
 * for its message.
 */
#include "stream_check.h"

#include <cstdio>

namespace {

constexpr unsigned char ESC = 0x1b;
constexpr unsigned char CAN = 0x18;
constexpr unsigned char SUB = 0x1a;
constexpr unsigned char BEL = 0x07;

// STRING covers what ESC followed by ], P, X, ^ or _ opens; STRING_ESCAPE is an ESC seen inside
// one, which closes it properly only if a backslash follows.
enum class State { GROUND, ESCAPE, ESCAPE_INTERMEDIATE, CSI, STRING, STRING_ESCAPE };

bool is_control(unsigned char byte) {
    return byte < 0x20 || byte == 0x7f;
}

// The continuation bytes a UTF-8 lead byte promises, and the range its first one must be in
// (no overlong forms, no surrogates, nothing past U+10FFFF); 0 for a byte that leads nothing.
int continuations(unsigned char lead, unsigned char& low, unsigned char& high) {
    // This range is for the first continuation byte only; check_stream() widens it to 80..bf after
    // that one. In E0 A0 80 the second byte must be at least a0, while the third may be 80.
    low = 0x80;
    high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        return 1;
    }
    if (lead >= 0xe0 && lead <= 0xef) {
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
        return 2;
    }
    if (lead >= 0xf0 && lead <= 0xf4) {
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
        return 3;
    }
    return 0;
}

// At a '[' in the text: the rest of a control sequence whose ESC is missing, such as "[1m" or
// "[17;13f", has at least one parameter byte and a final byte.
bool looks_like_a_sequence_rest(std::string_view bytes, std::size_t at) {
    std::size_t i = at + 1;
    while (i < bytes.size() &&
           ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';' || bytes[i] == '?')) {
        ++i;
    }
    // A '[' followed directly by a letter, or by digits that run to the end of the bytes, is plain
    // text. For "[17;13f" the loop stops at 'f', which is in the final range.
    return i > at + 1 && i < bytes.size() && bytes[i] >= 0x40 && bytes[i] <= 0x7e;
}

// What a finished CSI sequence does to the attributes and the cursor's visibility.
void apply_csi(std::string_view sequence, StreamCheck& check) {
    // sequence: ESC [ parameters final
    const char final_byte = sequence.back();
    // The 3 taken off are ESC, '[' and the final byte: ESC[?25l has 6 bytes and leaves "?25". The
    // caller passes at least those three, so the length cannot wrap.
    const std::string_view parameters = sequence.substr(2, sequence.size() - 3);
    if (final_byte == 'm') {
        // An empty list counts as a reset, so ESC[m and ESC[0m are plain while ESC[0;1m is not.
        check.attributes_plain = parameters.find_first_not_of("0;") == std::string_view::npos;
    } else if ((final_byte == 'h' || final_byte == 'l') && parameters.starts_with('?')) {
        // Starts past the '?'. For "?1049;25" the first piece is "1049", ending at 5, and the
        // second, from 6 to 8, is "25"; start then becomes 9, past the size of 8, and the loop
        // ends.
        std::size_t start = 1;
        while (start <= parameters.size()) {
            const std::size_t end = std::min(parameters.find(';', start), parameters.size());
            if (parameters.substr(start, end - start) == "25") {
                check.cursor_shown = final_byte == 'h';
            }
            start = end + 1;
        }
    }
}

}  // namespace

std::string bytes_around(std::string_view bytes, std::size_t at) {
    constexpr std::size_t SPAN = 48;
    const std::size_t from = at > SPAN ? at - SPAN : 0;
    const std::size_t to = std::min(bytes.size(), at + SPAN);
    std::string shown;
    for (std::size_t i = from; i < to; ++i) {
        if (i == at) {
            shown += "<HERE>";
        }
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == ESC) {
            shown += "ESC";
        } else if (is_control(byte) || byte >= 0x80 || byte == '\\') {
            // A backslash is escaped too, so a literal "\x07" in the text cannot pass for an
            // escaped BEL. Four characters and the terminator fit in the 8.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        } else {
            shown += static_cast<char>(byte);
        }
    }
    // `at` equals the size for faults at the stream's end, and the loop above never reaches it
    // then.
    if (at >= to) {
        shown += "<HERE: the end>";
    }
    return (from > 0 ? "..." : "") + shown + (to < bytes.size() ? "..." : "");
}

StreamCheck check_stream(std::string_view bytes, StreamRules rules) {
    StreamCheck check;
    State state = State::GROUND;
    std::size_t sequence_start = 0;
    // Above zero only in the ground state: an ESC that cuts a character is faulted first, which
    // sets this back to zero.
    int character_left = 0;  // continuation bytes still owed by the character begun
    std::size_t character_start = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    // The first fault is the one told; the rest is read on as a terminal reads it, the byte that
    // broke a sequence or a character read anew in the ground state, so that the end's state is
    // known whatever came before.
    const auto fault = [&](std::size_t at, const std::string& what) {
        if (check.fault.empty()) {
            check.fault = what + " at byte " + std::to_string(at) + " of " +
                          std::to_string(bytes.size()) + ": " + bytes_around(bytes, at);
        }
        state = State::GROUND;
        character_left = 0;
    };
    // The same where the byte at `at` is read again (the loop's step takes it back there).
    const auto fault_and_read_again = [&](std::size_t& at, const std::string& what) {
        fault(at, what);
        // Something has begun before the faulty byte, so the index is at least 1 here and cannot
        // wrap. With the ground state restored and no character owed, the same byte cannot come
        // back here again, so the loop moves on.
        --at;
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const bool cut = byte == ESC || byte == CAN || byte == SUB;
        switch (state) {
            case State::GROUND:
                if (character_left > 0) {
                    if (byte >= low && byte <= high) {
                        low = 0x80;
                        high = 0xbf;
                        --character_left;
                        break;
                    }
                    // Tested before the malformed-text rule: a control inside a character is a
                    // fault even where malformed bytes are allowed.
                    if (is_control(byte)) {
                        fault_and_read_again(i, "a character begun at byte " +
                                                    std::to_string(character_start) +
                                                    " is cut by a control");
                        break;
                    }
                    if (!rules.malformed_text_allowed) {
                        fault_and_read_again(i, "a character begun at byte " +
                                                    std::to_string(character_start) +
                                                    " is not UTF-8");
                        break;
                    }
                    // The unfinished character is dropped and this byte is handled below as a
                    // fresh one, so it may itself lead a character.
                    character_left = 0;
                }
                if (byte == ESC) {
                    state = State::ESCAPE;
                    sequence_start = i;
                } else if (byte >= 0x80) {
                    character_left = continuations(byte, low, high);
                    character_start = i;
                    if (character_left == 0 && !rules.malformed_text_allowed) {
                        fault(i, "a byte that is not UTF-8");
                    }
                } else if (byte == '[' && looks_like_a_sequence_rest(bytes, i)) {
                    // Not read again: the '[' would match once more and the loop would never get
                    // past it.
                    fault(i, "the rest of a control sequence without its ESC");
                }
                break;
            case State::ESCAPE:
                // The introducers lie within 0x30..0x7e, so they must be tested before the branch
                // that ends a two-byte sequence.
                if (byte == '[') {
                    state = State::CSI;
                } else if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' ||
                           byte == '_') {
                    state = State::STRING;
                } else if (byte >= 0x20 && byte <= 0x2f) {
                    state = State::ESCAPE_INTERMEDIATE;
                } else if (byte >= 0x30 && byte <= 0x7e) {
                    if (byte == 'c') {  // a full reset
                        check.cursor_shown = true;
                        check.attributes_plain = true;
                    }
                    state = State::GROUND;
                } else {
                    fault_and_read_again(
                        i, std::string(cut ? "a sequence begun at byte " +
                                                 std::to_string(sequence_start) + " is cut short"
                                           : "a byte no sequence takes"));
                }
                break;
            case State::ESCAPE_INTERMEDIATE:
                if (byte >= 0x30 && byte <= 0x7e) {
                    state = State::GROUND;
                } else if (byte < 0x20 || byte > 0x2f) {
                    fault_and_read_again(
                        i, "a sequence begun at byte " + std::to_string(sequence_start) +
                               (cut ? " is cut short" : " holds a byte it cannot"));
                }
                break;
            case State::CSI:
                if (byte >= 0x40 && byte <= 0x7e) {
                    apply_csi(bytes.substr(sequence_start, i + 1 - sequence_start), check);
                    state = State::GROUND;
                } else if (byte < 0x20 || byte > 0x3f) {
                    fault_and_read_again(
                        i, "a sequence begun at byte " + std::to_string(sequence_start) +
                               (cut ? " is cut short" : " holds a byte it cannot"));
                }
                break;
            case State::STRING:
                if (byte == BEL) {
                    state = State::GROUND;
                } else if (byte == ESC) {
                    state = State::STRING_ESCAPE;
                } else if (cut) {
                    // Only CAN and SUB get here, ESC having been taken above; other bytes, line
                    // ends included, are the string's content.
                    fault_and_read_again(i, "a string begun at byte " +
                                                std::to_string(sequence_start) + " is cut short");
                }
                break;
            case State::STRING_ESCAPE:
                if (byte != '\\') {
                    fault_and_read_again(i, "a string begun at byte " +
                                                std::to_string(sequence_start) + " is cut short");
                }
                state = State::GROUND;
                break;
        }
    }
    if (rules.complete && state != State::GROUND) {
        fault(bytes.size(),
              "the stream ends inside a sequence begun at byte " + std::to_string(sequence_start));
    }
    // A character cut at the end passes where malformed text is allowed; a sequence cut there does
    // not.
    if (rules.complete && character_left > 0 && !rules.malformed_text_allowed) {
        fault(bytes.size(), "the stream ends inside a character begun at byte " +
                                std::to_string(character_start));
    }
    return check;
}
