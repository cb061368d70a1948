#pragma once

// The four pictures, read from the current folder.
inline constexpr char TITLE_PICTURE[] = "screen01.pix";
inline constexpr char MENU_PICTURE[] = "screen02.pix";
inline constexpr char FAREWELL_PICTURE[] = "screen03.pix";
inline constexpr char INFORMATION_PICTURE[] = "screen04.pix";
