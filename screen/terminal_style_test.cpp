#include <gtest/gtest.h>

#include "screen/screen_internal.h"

namespace {

// Curses colour numbers.
constexpr short kBlack = 0, kRed = 1, kGreen = 2, kYellow = 3, kBlue = 4, kCyan = 6,
                kWhite = 7;

TerminalStyle Style(short fg, short bg, bool bold = false, bool blink = false) {
  TerminalStyle s;
  s.fg = fg;
  s.bg = bg;
  s.bold = bold;
  s.blink = blink;
  return s;
}

// Leaves fg and bg at their defaults, so a result of this builder is compared flag by flag, not as
// a whole style.
TerminalStyle Mono(bool bold, bool underline, bool reverse, bool blink = false) {
  TerminalStyle s;
  s.bold = bold;
  s.underline = underline;
  s.reverse = reverse;
  s.blink = blink;
  return s;
}

struct StyleCase {
  uint8_t attr;
  TerminalColourMode mode;
  TerminalStyle expected;
};

TEST(StyleOfAttribute, ColoursMonochromeAndBlink) {
  // For example, 0x1E has foreground 6 with bit 3 set and background 1: brown maps to curses 3,
  // plus 8 gives 11, and blue maps to 4. With 8 colours the foreground would stay 3 and bold be
  // set instead.
  const StyleCase cases[] = {
      // 16 colours: bright foregrounds are colours 8..15
      {0x1F, kTerminalColours16, Style(kWhite + 8, kBlue)},
      {0x4F, kTerminalColours16, Style(kWhite + 8, kRed)},
      {0x30, kTerminalColours16, Style(kBlack, kCyan)},
      {0x1B, kTerminalColours16, Style(kCyan + 8, kBlue)},
      {0x1E, kTerminalColours16, Style(kYellow + 8, kBlue)},
      {0x2F, kTerminalColours16, Style(kWhite + 8, kGreen)},
      {0x06, kTerminalColours16, Style(kYellow, kBlack)},  // DOS brown
      {0x07, kTerminalColours16, Style(kWhite, kBlack)},
      {0x8E, kTerminalColours16, Style(kYellow + 8, kBlack, false, true)},
      // 8 colours: bold stands for bright
      {0x1F, kTerminalColours8, Style(kWhite, kBlue, true)},
      {0x17, kTerminalColours8, Style(kWhite, kBlue)},
      {0xF0, kTerminalColours8, Style(kBlack, kWhite, false, true)},
      // monochrome
      {0x07, kTerminalMono, Mono(false, false, false)},
      {0x0F, kTerminalMono, Mono(true, false, false)},
      {0x70, kTerminalMono, Mono(false, false, true)},
      {0x09, kTerminalMono, Mono(true, true, false)},
      {0x01, kTerminalMono, Mono(false, true, false)},
      {0x87, kTerminalMono, Mono(false, false, false, true)},
      {0x1F, kTerminalMono, Mono(true, false, true)},  // colour attrs stay readable
  };
  for (const StyleCase& c : cases) {
    const TerminalStyle got = StyleOfAttribute(c.attr, c.mode);
    if (c.mode == kTerminalMono) {
      // The attribute is widened to int because a uint8_t would be printed as a character.
      EXPECT_EQ(got.bold, c.expected.bold) << std::hex << int{c.attr};
      EXPECT_EQ(got.underline, c.expected.underline) << std::hex << int{c.attr};
      EXPECT_EQ(got.reverse, c.expected.reverse) << std::hex << int{c.attr};
      EXPECT_EQ(got.blink, c.expected.blink) << std::hex << int{c.attr};
    } else {
      EXPECT_EQ(got, c.expected) << std::hex << int{c.attr} << " mode " << int{c.mode};
    }
  }
}

TEST(TerminalGlyph, KeepsColumnsInPlace) {
  EXPECT_EQ(TerminalGlyph(U'│', 1), U'│');
  EXPECT_EQ(TerminalGlyph(U'漢', 2), U'漢');      // wide: over two cells
  EXPECT_EQ(TerminalGlyph(U'\u0301', 0), U'?');   // combining
  EXPECT_EQ(TerminalGlyph(U'\u0378', -1), U'?');  // unassigned
  // The width of -1 must not matter here: control codes are translated before the width is looked
  // at, otherwise these would become '?'.
  EXPECT_EQ(TerminalGlyph(0x18, -1), U'↑');       // control range: CP437 glyphs
  EXPECT_EQ(TerminalGlyph(0x00, -1), U' ');
  EXPECT_EQ(TerminalGlyph(0x7F, -1), U'⌂');
}

// Without UTF-8 every box of code page 437 is drawn from the terminal's
// line-drawing set, by its shape; everything else beyond ASCII is one
// ASCII character, so no byte the terminal cannot show is ever sent.
TEST(LineDrawingKey, EveryBoxHasItsShapeAndTheRestAnAsciiStandIn) {
  const std::pair<char32_t, char> shapes[] = {
      {U'─', 'q'}, {U'═', 'q'}, {U'│', 'x'}, {U'║', 'x'}, {U'┌', 'l'}, {U'╔', 'l'},
      {U'╒', 'l'}, {U'┐', 'k'}, {U'╛', 'j'}, {U'╘', 'm'}, {U'├', 't'}, {U'╡', 'u'},
      {U'┬', 'w'}, {U'╧', 'v'}, {U'┼', 'n'}, {U'▒', 'a'}, {U'█', '0'}, {U'↑', '-'},
  };
  for (auto [ch, key] : shapes) EXPECT_EQ(LineDrawingKey(ch), key) << static_cast<uint32_t>(ch);
  // An int counter, since a uint8_t would wrap to 0 and never reach 256.
  for (int byte = 1; byte < 256; ++byte) {
    const char32_t ch = Cp437ToUnicode(static_cast<uint8_t>(byte));
    if (ch < 0x80) continue;
    if (ch >= U'\u2500' && ch <= U'\u259F') {
      // Only the presence of a key is checked here; the table above pins which key belongs to
      // which shape. The full block's key is the digit '0', which differs from the 0 meaning no
      // key.
      EXPECT_NE(LineDrawingKey(ch), 0) << "byte " << byte;
    } else if (LineDrawingKey(ch) == 0) {
      // Without the cast, a byte from 80h up would be negative where char is signed and would pass
      // as below 0x80.
      EXPECT_LT(static_cast<unsigned char>(AsciiStandIn(ch)), 0x80u) << "byte " << byte;
    }
  }
  EXPECT_EQ(AsciiStandIn(U'√'), '*');
  EXPECT_EQ(AsciiStandIn(U'é'), '?');
  EXPECT_EQ(AsciiStandIn(U'a'), 'a');
  EXPECT_EQ(LineDrawingKey(U'a'), 0);
}

}  // namespace
