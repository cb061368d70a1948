#pragma once

// Bytes as a terminal sends them at once, and the keys the key reader makes of them. Every key
// here does nothing at the menu or in a line, and the first closes a screen or a message that
// waits for any key, so the unit tests (the reader alone) and the end-to-end tests (the
// program) both take the whole table.

#include <ostream>
#include <string>
#include <vector>

struct KeySequence {
    const char* name;
    std::string bytes;
    std::vector<int> keys;
};

inline void PrintTo(const KeySequence& sequence, std::ostream* out) {
    *out << sequence.name;
}

namespace key_sequences {

constexpr int ESC = 27;

// A clipboard's contents as a terminal reports them (OSC 52), 6 KiB of base64: more than a
// reader that stops at a few KiB takes, with letters that are commands among them.
inline std::string clipboard_report() {
    std::string text = "\x1b]52;c;";
    while (text.size() < 6 * 1024) {
        text += "UXVpZXQgbWVudSBiZWxsIGVxdWFsIHF1aWNr";
    }
    return text + "\a";
}

}  // namespace key_sequences

inline const KeySequence KEY_SEQUENCES[] = {
    {"Down", "\x1b[B", {key_sequences::ESC}},
    {"Left", "\x1b[D", {key_sequences::ESC}},
    {"F2", "\x1bOQ", {key_sequences::ESC}},
    {"Shift-F2 after SS3", "\x1bO2Q", {key_sequences::ESC}},
    {"Ctrl-Down after SS3", "\x1bO5B", {key_sequences::ESC}},
    {"Shift-F2 after SS3, two parameters", "\x1bO1;2Q", {key_sequences::ESC}},
    {"F5", "\x1b[15~", {key_sequences::ESC}},
    {"Ctrl-Down", "\x1b[1;5B", {key_sequences::ESC}},
    {"console F1", "\x1b[[A", {key_sequences::ESC}},
    // CSI with intermediate bytes before its final byte: terminals' replies and reports.
    {"mode report ESC [ ? 1 ; 2 $ y", "\x1b[?1;2$y", {key_sequences::ESC}},
    {"mode report ESC [ ? 1 $ y", "\x1b[?1$y", {key_sequences::ESC}},
    {"cursor style ESC [ 2 SP q", "\x1b[2 q", {key_sequences::ESC}},
    {"ESC [ SP q, no parameter", "\x1b[ q", {key_sequences::ESC}},
    {"8-bit CSI 2 SP q",
     "\x9b"
     "2 q",
     {key_sequences::ESC}},
    {"Alt-b",
     "\x1b"
     "b",
     {key_sequences::ESC}},
    {"Alt-Up", "\x1b\x1b[A", {key_sequences::ESC}},
    // An ESC inside a sequence begins the next key; the one cut short is a key too.
    {"Down after ESC [", "\x1b[\x1b[B", {key_sequences::ESC, key_sequences::ESC}},
    {"Up after the console's ESC [ [", "\x1b[[\x1b[A", {key_sequences::ESC, key_sequences::ESC}},
    {"F2 after ESC O", "\x1bO\x1bOQ", {key_sequences::ESC, key_sequences::ESC}},
    {"F2 after an unfinished SS3", "\x1bO1;\x1bOQ", {key_sequences::ESC, key_sequences::ESC}},
    // SS2, as SS3; and an ESC with intermediate bytes, then its final byte.
    {"SS2 B", "\x1bNB", {key_sequences::ESC}},
    {"SS2 e", "\x1bNe", {key_sequences::ESC}},
    {"SS2 q", "\x1bNq", {key_sequences::ESC}},
    {"SS2 with a parameter", "\x1bN2q", {key_sequences::ESC}},
    {"ESC ! e", "\x1b!e", {key_sequences::ESC}},
    {"ESC $ I", "\x1b$I", {key_sequences::ESC}},
    {"ESC $ Q", "\x1b$Q", {key_sequences::ESC}},
    {"ESC # B", "\x1b#B", {key_sequences::ESC}},
    {"ESC with two intermediates", "\x1b $e", {key_sequences::ESC}},
    // Their final byte may be a digit or one of :;<=>?, which would be typed into a field.
    {"ESC ( 0, the line-drawing set", "\x1b(0", {key_sequences::ESC}},
    {"ESC # 8, the alignment test", "\x1b#8", {key_sequences::ESC}},
    {"ESC SP 7", "\x1b 7", {key_sequences::ESC}},
    {"ESC ( <", "\x1b(<", {key_sequences::ESC}},
    {"ESC ) =", "\x1b)=", {key_sequences::ESC}},
    {"ESC $ ( ;", "\x1b$(;", {key_sequences::ESC}},
    // A UTF-8 character is one key, its first byte, whatever its other bytes look like.
    {"e acute", "\xc3\xa9", {0xC3}},
    {"e caron, whose second byte is the 8-bit CSI", "\xc4\x9b", {0xC4}},
    {"euro sign", "\xe2\x82\xac", {0xE2}},
    {"emoji, whose bytes are the 8-bit APC and SOS", "\xf0\x9f\x98\x80", {0xF0}},
    {"U+009B, CSI as a UTF-8 character", "\xc2\x9b", {0xC2}},
    {"Alt-e caron", "\x1b\xc4\x9b", {key_sequences::ESC}},
    // After ESC ESC the next byte is read as after one ESC, a character's first byte too.
    {"Alt with Alt-e caron", "\x1b\x1b\xc4\x9b", {key_sequences::ESC}},
    // The 8-bit controls, each read as its 7-bit form.
    {"8-bit CSI Down",
     "\x9b"
     "B",
     {key_sequences::ESC}},
    {"8-bit CSI F5",
     "\x9b"
     "15~",
     {key_sequences::ESC}},
    {"8-bit SS3 Q",
     "\x8f"
     "Q",
     {key_sequences::ESC}},
    {"8-bit SS3 B",
     "\x8f"
     "B",
     {key_sequences::ESC}},
    {"8-bit SS2 q",
     "\x8e"
     "q",
     {key_sequences::ESC}},
    {"Alt-Down, 8-bit",
     "\x1b\x9b"
     "B",
     {key_sequences::ESC}},
    {"8-bit CSI Down after a character",
     "\xc3\xa9\x9b"
     "B",
     {0xC3, key_sequences::ESC}},
    {"8-bit DCS reply ended by 8-bit ST", "\x90>|xterm(388)\x9c", {key_sequences::ESC}},
    {"8-bit OSC 11 reply ended by BEL",
     "\x9d"
     "11;rgb:1e1e/1e1e/1e1e\a",
     {key_sequences::ESC}},
    {"8-bit OSC 11 reply ended by ST",
     "\x9d"
     "11;rgb:1e1e/1e1e/1e1e\x1b\\",
     {key_sequences::ESC}},
    {"8-bit SOS", "\x98quiet\x9c", {key_sequences::ESC}},
    {"8-bit PM", "\x9equiet\x9c", {key_sequences::ESC}},
    {"8-bit APC", "\x9fGi=31;OK\x9c", {key_sequences::ESC}},
    // Terminal replies and reports, through their terminators.
    {"DCS reply", "\x1bP>|xterm(388)\x1b\\", {key_sequences::ESC}},
    {"OSC 11 reply ended by BEL", "\x1b]11;rgb:1e1e/1e1e/1e1e\a", {key_sequences::ESC}},
    {"OSC 11 reply ended by ST", "\x1b]11;rgb:1e1e/1e1e/1e1e\x1b\\", {key_sequences::ESC}},
    {"SOS", "\x1bXstart of string\x1b\\", {key_sequences::ESC}},
    {"PM", "\x1b^privacy message\a", {key_sequences::ESC}},
    {"APC", "\x1b_Gi=31;OK\x1b\\", {key_sequences::ESC}},
    {"DCS reply after an ESC", "\x1b\x1bP1$r0m\x1b\\", {key_sequences::ESC}},
    // Text of any bytes: no line end, no 8-bit ST (0x9C, a UTF-8 continuation byte) ends a
    // string begun with ESC.
    {"OSC of UTF-8 and control bytes", "\x1b]2;\xc5\x9c\r\n[B q\x7f\x9c\a", {key_sequences::ESC}},
    // A string of any length.
    {"OSC 52 clipboard report of 6 KiB", key_sequences::clipboard_report(), {key_sequences::ESC}},
    {"APC of 32 KiB", "\x1b_" + std::string(32 * 1024, 'e') + "\x1b\\", {key_sequences::ESC}},
    // An ESC that is no ST ends the string, and begins the next key; CAN and SUB end it and are
    // keys of their own, as they are after an unfinished CSI.
    {"F2 after an unfinished OSC", "\x1b]11;rgb\x1bOQ", {key_sequences::ESC, key_sequences::ESC}},
    {"Alt-b after an unfinished DCS",
     "\x1bP>|\x1b"
     "b",
     {key_sequences::ESC, key_sequences::ESC}},
    {"Alt-Up after an unfinished APC",
     "\x1b_a\x1b\x1b[A",
     {key_sequences::ESC, key_sequences::ESC}},
    {"OSC cancelled by CAN", "\x1b]11;rgb\x18", {key_sequences::ESC, 0x18}},
    {"DCS cancelled by SUB", "\x1bP1$r\x1a", {key_sequences::ESC, 0x1A}},
    // Mouse reports, sent because an earlier program left them on: raw bytes, UTF-8
    // coordinates, values in parameters.
    {"click at column 49", "\x1b[M Q(", {key_sequences::ESC}},
    {"click at column 37", "\x1b[M E(", {key_sequences::ESC}},
    {"mouse report of raw bytes", "\x1b[M\x7f\x1b\x9b", {key_sequences::ESC}},
    {"click at column 130, UTF-8 coordinates", "\x1b[M \xc2\xa2!", {key_sequences::ESC}},
    {"click at column 200, row 120, UTF-8 coordinates",
     "\x1b[M\xc2\xa0\xc3\xa8\xc2\x98",
     {key_sequences::ESC}},
    {"click at column 49, reported in parameters", "\x1b[<0;49;8M", {key_sequences::ESC}},
    {"release at column 49, reported in parameters", "\x1b[<0;49;8m", {key_sequences::ESC}},
    {"click at column 49, reported in decimal", "\x1b[32;49;8M", {key_sequences::ESC}},
    // Raw reports whose column byte looks like a UTF-8 lead byte, its row like a continuation
    // byte: in a stream of them, the next one's ESC shows the first was raw.
    {"raw click at column 165, row 128, then another",
     "\x1b[M \xc5\xa0\x1b[M Q(",
     {key_sequences::ESC, key_sequences::ESC}},
    {"raw motion at columns 165, 166 and 49, row 150",
     "\x1b[M@\xc5\xb6\x1b[M@\xc6\xb6\x1b[M@Q\xb6",
     {key_sequences::ESC, key_sequences::ESC, key_sequences::ESC}},
    {"raw click at column 165, row 128, then F2",
     "\x1b[M \xc5\xa0\x1bOQ",
     {key_sequences::ESC, key_sequences::ESC}},
    {"raw click at column 165, row 128, 8-bit", "\x9bM \xc5\xa0", {key_sequences::ESC}},
};
