#pragma once

#include <cstddef>

// Every control sequence the program writes, as what follows its ESC: the forms of the
// operations screen/ansi_control.h names, the cursor's, and the teardown's. A form with %d
// takes a number for each.
inline constexpr char ESC = '\033';

inline constexpr char SEQ_CLEAR_SCREEN[] = "[2J";     // erase the whole display
inline constexpr char SEQ_CLEAR_TO_EOL[] = "[K";      // erase to the end of the line
inline constexpr char SEQ_MOVE_TO[] = "[%d;%df";      // the cursor to a row and a column
inline constexpr char SEQ_CURSOR_UP[] = "[%dA";       // up so many rows
inline constexpr char SEQ_CURSOR_DOWN[] = "[%dB";     // down so many rows
inline constexpr char SEQ_CURSOR_FORWARD[] = "[%dC";  // right so many columns
inline constexpr char SEQ_CURSOR_BACK[] = "[%dD";     // left so many columns
inline constexpr char SEQ_SET_ATTRIBUTE[] = "[%dm";   // select graphic rendition
inline constexpr char SEQ_HIDE_CURSOR[] = "[?25l";    // DECTCEM off
inline constexpr char SEQ_SHOW_CURSOR[] = "[?25h";    // DECTCEM on

// Plain attributes, which every paint begins with and every end leaves.
inline constexpr int SGR_PLAIN = 0;

// A sequence or a text written into a small buffer: ESC first when asked, then the form with
// each %d replaced by the next number in decimal (a minus sign when negative, no leading zeros
// or spaces). Cut short where the buffer ends. By hand, so that a signal handler can use it.
struct Composed {
    char bytes[64];
    std::size_t length;
};
enum Introducer { WITH_ESC, WITHOUT_ESC };
void append(Composed& composed, Introducer introducer, const char* form,
            const int* numbers = nullptr, std::size_t count = 0);
Composed compose(Introducer introducer, const char* form, const int* numbers = nullptr,
                 std::size_t count = 0);
