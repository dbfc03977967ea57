// How DOS attribute bytes and characters are shown on a terminal.  A DOS
// attribute holds the foreground in bits 0-3 (bit 3 bright), the background
// in bits 4-6 and blinking in bit 7.
#include <string_view>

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
  // A lone mark or one the terminal cannot show would move every later
  // column of the row: it is shown as a one-column stand-in.
  if (width != 1 && width != 2) return U'?';
  return ch;
}

namespace {

// Each box-drawing character by the arms it has; single, double and mixed
// lines of one shape share a line-drawing character.
struct LineShape {
  std::u32string_view chars;
  char key;
};
constexpr LineShape kLineShapes[] = {
    {U"─═", 'q'},     {U"│║", 'x'},     {U"┌╔╒╓", 'l'}, {U"┐╗╕╖", 'k'},
    {U"└╚╘╙", 'm'}, {U"┘╝╛╜", 'j'}, {U"├╠╞╟", 't'}, {U"┤╣╡╢", 'u'},
    {U"┬╦╤╥", 'w'}, {U"┴╩╧╨", 'v'}, {U"┼╬╪╫", 'n'}, {U"░", 'h'},
    {U"▒▓", 'a'},     {U"█▄▀▌▐■", '0'}, {U"·∙•", '~'},   {U"°", 'f'},
    {U"±", 'g'},      {U"≤", 'y'},      {U"≥", 'z'},     {U"π", '{'},
    {U"£", '}'},      {U"←◄", ','},     {U"→►", '+'},    {U"↑▲", '-'},
    {U"↓▼", '.'},     {U"♦", '`'},
};

struct StandIn {
  char32_t ch;
  char ascii;
};
constexpr StandIn kStandIns[] = {
    {U'√', '*'}, {U'«', '<'}, {U'»', '>'}, {U'÷', '/'}, {U'≈', '~'},
    {U'≡', '='}, {U'\u00A0', ' '}, {U'¬', '-'}, {U'↕', '|'}, {U'↔', '-'},
};

}  // namespace

char LineDrawingKey(char32_t ch) {
  for (const LineShape& shape : kLineShapes)
    if (shape.chars.find(ch) != std::u32string_view::npos) return shape.key;
  return 0;
}

char AsciiStandIn(char32_t ch) {
  if (ch < 0x80) return static_cast<char>(ch);
  for (const StandIn& s : kStandIns)
    if (s.ch == ch) return s.ascii;
  return '?';
}
