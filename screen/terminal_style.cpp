// How DOS attribute bytes and characters are shown on a terminal.  A DOS
// attribute holds the foreground in bits 0-3 (bit 3 bright), the background
// in bits 4-6 and blinking in bit 7.
#include "screen/screen_internal.h"

namespace {

// DOS colour order (black, blue, green, cyan, red, magenta, brown, grey) in
// curses numbers (black, red, green, yellow, blue, magenta, cyan, white).
constexpr short kDosToCurses[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

TerminalStyle StyleOfAttribute(uint8_t attr, TerminalColourMode mode) {
  TerminalStyle style;
  const int fg = attr & 0x07, bg = (attr >> 4) & 0x07;
  const bool bright = (attr & 0x08) != 0;
  style.blink = (attr & 0x80) != 0;
  if (mode == kTerminalMono) {
    // As a monochrome adapter shows them: a light background is reverse
    // video, foreground 1 on black is underlined, bit 3 is intensity.
    style.fg = 7;
    style.bg = 0;
    style.reverse = bg != 0;
    style.underline = bg == 0 && fg == 1;
    style.bold = bright;
    return style;
  }
  style.bg = kDosToCurses[bg];
  style.fg = kDosToCurses[fg];
  if (mode == kTerminalColours16)
    style.fg = static_cast<short>(style.fg + (bright ? 8 : 0));
  else
    style.bold = bright;
  return style;
}

char32_t TerminalGlyph(char32_t ch, int width) {
  if (ch < 0x20) return Cp437ToUnicode(static_cast<uint8_t>(ch));
  if (ch == 0x7F) return Cp437ToUnicode(0x7F);
  // A character of any other width (wide East Asian, combining, or one the
  // terminal cannot show) would move every later column of the row: it is
  // shown as a one-column stand-in so the screen's geometry holds.
  if (width != 1) return U'?';
  return ch;
}
