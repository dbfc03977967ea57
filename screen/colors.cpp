// The two colour sets: one for monochrome displays, one for colour.
#include "screen/colors.h"

// Index: 0 header, 1 separators and labels, 2 tree and window text,
// 3 cursor bar and edited text, 4-7 key bar and help, 8 start directory and
// path line, 9 type-ahead and progress title, 10 status box, 11 message box,
// 12 questions and input windows, 13 shadows, 14-19 the six pick-list
// colours (window, frame, title, bar, marked item, marked bar).
const ColorSet kMonochromeColors = {
    0x70, 0x07, 0x07, 0x70, 0x07, 0x07, 0x70, 0x0F, 0x07, 0x70,
    0x70, 0x70, 0x70, 0x07, 0x07, 0x0F, 0x0F, 0x70, 0x09, 0x0F,
};
const ColorSet kColourColors = {
    0x30, 0x1F, 0x1F, 0x4F, 0x30, 0x3F, 0x3F, 0x3F, 0x1B, 0x70,
    0x30, 0x4F, 0x2F, 0x07, 0x17, 0x1F, 0x70, 0x4F, 0x30, 0x1E,
};

ColorSet colors = kColourColors;
