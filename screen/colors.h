// The 20 text attributes every screen part draws with, by index.
#pragma once

#include <array>
#include <cstdint>

using ColorSet = std::array<uint8_t, 20>;
extern const ColorSet kMonochromeColors;
extern const ColorSet kColourColors;
extern ColorSet colors;  // the set in force
