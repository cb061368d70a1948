#pragma once

#include <cstdint>

// Operation codes of the terminal's control sequences. Any other code writes nothing.
using ControlOp = std::int16_t;

inline constexpr ControlOp CTL_CLEAR_SCREEN = 1;    // ESC [2J
inline constexpr ControlOp CTL_CLEAR_TO_EOL = 2;    // ESC [K
inline constexpr ControlOp CTL_MOVE_TO = 3;         // ESC [row;columnf
inline constexpr ControlOp CTL_CURSOR_UP = 4;       // ESC [nA
inline constexpr ControlOp CTL_CURSOR_DOWN = 5;     // ESC [nB
inline constexpr ControlOp CTL_CURSOR_FORWARD = 6;  // ESC [nC
inline constexpr ControlOp CTL_CURSOR_BACK = 7;     // ESC [nD
inline constexpr ControlOp CTL_SET_ATTRIBUTE = 8;   // ESC [nm

// Writes one control sequence; an operation uses `a`, `b`, both or neither.
void ansi_control(ControlOp op, std::int16_t a = 0, std::int16_t b = 0);
