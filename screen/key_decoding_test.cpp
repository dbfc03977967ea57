#include <gtest/gtest.h>

#include <string>

#include "screen/screen.h"
#include "screen/screen_internal.h"
#include "screen/text.h"

namespace {

struct Decoded {
  KeyWord key;
  size_t consumed;
};

Decoded Decode(std::string_view bytes, bool final = false) {
  size_t consumed = 99;
  const KeyWord key = DecodeTerminalKey(bytes, final, consumed);
  return {key, consumed};
}

// Every key a whole sequence stands for; the sequence is consumed exactly.
struct SequenceCase {
  const char* bytes;
  KeyWord key;
};

TEST(DecodeTerminalKey, WholeSequencesGiveThePcKeys) {
  const SequenceCase cases[] = {
      // xterm/VT cursor keys, normal and application mode
      {"\x1b[A", ExtendedKey(kScanUp)}, {"\x1b[B", ExtendedKey(kScanDown)},
      {"\x1b[C", ExtendedKey(kScanRight)}, {"\x1b[D", ExtendedKey(kScanLeft)},
      {"\x1bOA", ExtendedKey(kScanUp)}, {"\x1bOD", ExtendedKey(kScanLeft)},
      {"\x1b[H", ExtendedKey(kScanHome)}, {"\x1b[F", ExtendedKey(kScanEnd)},
      {"\x1bOH", ExtendedKey(kScanHome)}, {"\x1bOF", ExtendedKey(kScanEnd)},
      {"\x1b[1~", ExtendedKey(kScanHome)}, {"\x1b[4~", ExtendedKey(kScanEnd)},
      {"\x1b[7~", ExtendedKey(kScanHome)}, {"\x1b[8~", ExtendedKey(kScanEnd)},
      {"\x1b[5~", ExtendedKey(kScanPgUp)}, {"\x1b[6~", ExtendedKey(kScanPgDn)},
      {"\x1b[2~", ExtendedKey(kScanInsert)}, {"\x1b[3~", ExtendedKey(kScanDelete)},
      // Ctrl forms the program uses
      {"\x1b[1;5H", ExtendedKey(kScanCtrlHome)}, {"\x1b[1;5F", ExtendedKey(kScanCtrlEnd)},
      {"\x1b[1;5D", ExtendedKey(kScanCtrlLeft)}, {"\x1b[1;5C", ExtendedKey(kScanCtrlRight)},
      {"\x1b[5;5~", ExtendedKey(kScanCtrlPgUp)}, {"\x1b[6;5~", ExtendedKey(kScanCtrlPgDn)},
      {"\x1b[7^", ExtendedKey(kScanCtrlHome)}, {"\x1bOd", ExtendedKey(kScanCtrlLeft)},
      {"\x1b[5D", ExtendedKey(kScanCtrlLeft)},  // old xterm: modifier alone
      // Shift leaves cursor keys as they are
      {"\x1b[1;2A", ExtendedKey(kScanUp)},
      // Function keys: SS3, CSI n~, Linux console
      {"\x1bOP", ExtendedKey(kScanF1)}, {"\x1bOS", ExtendedKey(kScanF4)},
      {"\x1b[11~", ExtendedKey(kScanF1)}, {"\x1b[14~", ExtendedKey(kScanF4)},
      {"\x1b[15~", ExtendedKey(kScanF5)}, {"\x1b[17~", ExtendedKey(kScanF6)},
      {"\x1b[18~", ExtendedKey(kScanF7)}, {"\x1b[19~", ExtendedKey(kScanF8)},
      {"\x1b[20~", ExtendedKey(kScanF9)}, {"\x1b[21~", ExtendedKey(kScanF10)},
      {"\x1b[[A", ExtendedKey(kScanF1)}, {"\x1b[[E", ExtendedKey(kScanF5)},
      // Alt-F5, Alt-F8
      {"\x1b[15;3~", ExtendedKey(kScanAltF5)}, {"\x1b[19;3~", ExtendedKey(kScanAltF8)},
      {"\x1b[1;3P", MakeKey(0x68, 0)},  // Alt-F1
      // Alt-letters, either case
      {"\x1b" "1", MakeKey(0x78, 0)}, {"\x1b[Z", MakeKey(kScanTab, 0)},  // Alt-1, Shift-Tab
      {"\x1bx", MakeKey(0x2D, 0)}, {"\x1bX", MakeKey(0x2D, 0)}, {"\x1b" "f", AltKey('F')},
      // Single bytes
      {"\r", kKeyEnter}, {"\n", kKeyEnter}, {"\t", kKeyTab},
      {"\x7f", kKeyBackspace}, {"\x08", kKeyBackspace},
      {"\x04", MakeKey(0x20, 0x04)}, {"\x0b", CtrlKey('K')}, {"\x13", CtrlKey('S')},
      // Ctrl-C carries Esc's character (it acts as Esc); Ctrl-Z stays a key
      // of its own that no command takes.
      {"\x03", MakeKey(0x2E, 0x1B)}, {"\x1a", CtrlKey('Z')},
      {"a", MakeKey(0x1E, U'a')}, {"A", MakeKey(0x1E, U'A')}, {"5", MakeKey(0x06, U'5')},
      {" ", MakeKey(0x39, U' ')}, {"*", MakeKey(0, U'*')},
      // UTF-8 typed text: the character, scan code 0
      {"é", MakeKey(0, U'é')}, {"я", MakeKey(0, U'я')}, {"€", MakeKey(0, U'€')},
      {"😀", MakeKey(0, U'😀')},
  };
  for (const SequenceCase& c : cases) {
    const std::string bytes = c.bytes;
    const Decoded d = Decode(bytes);
    EXPECT_EQ(d.key, c.key) << "bytes: " << testing::PrintToString(bytes);
    EXPECT_EQ(d.consumed, bytes.size()) << "bytes: " << testing::PrintToString(bytes);
  }
}

TEST(DecodeTerminalKey, PartialSequencesWaitForMoreUnlessFinal) {
  for (const char* start : {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;", "\x1b[1;5", "\x1bO",
                            "\x1b[[", "\xc3", "\xe2\x82", "\xf0\x9f\x98"}) {
    const Decoded d = Decode(start);
    EXPECT_EQ(d.consumed, 0u) << testing::PrintToString(std::string(start));
  }
  // Given up on: a lone ESC is the Esc key, ESC O is Alt-O, other cut
  // sequences are dropped whole.
  EXPECT_EQ(Decode("\x1b", true).key, kKeyEsc);
  EXPECT_EQ(Decode("\x1b", true).consumed, 1u);
  EXPECT_EQ(Decode("\x1bO", true).key, AltKey('O'));
  const Decoded cut = Decode("\x1b[1;5", true);
  EXPECT_EQ(cut.key, 0u);
  EXPECT_EQ(cut.consumed, 5u);
  const Decoded utf8Cut = Decode("\xe2\x82", true);
  EXPECT_EQ(utf8Cut.key, 0u);
  EXPECT_EQ(utf8Cut.consumed, 2u);
}

TEST(DecodeTerminalKey, DecodesOnlyTheFirstKeyOfABuffer) {
  const Decoded arrow = Decode("\x1b[Ax");
  EXPECT_EQ(arrow.key, ExtendedKey(kScanUp));
  EXPECT_EQ(arrow.consumed, 3u);
  // ESC before another ESC or a control byte is the Esc key by itself.
  const Decoded twice = Decode("\x1b\x1b[A");
  EXPECT_EQ(twice.key, kKeyEsc);
  EXPECT_EQ(twice.consumed, 1u);
  const Decoded escEnter = Decode("\x1b\r");
  EXPECT_EQ(escEnter.key, kKeyEsc);
  EXPECT_EQ(escEnter.consumed, 1u);
}

TEST(DecodeTerminalKey, UnknownAndBadInputIsConsumedAndIgnored) {
  const char* ignored[] = {
      "\x1b[99~",        // no such key
      "\x1b[<0;10;5M",   // mouse report
      "\x1b[?1;2c",      // device attributes
      "\x1b[200~",       // paste bracket
      "\x1b[E",          // keypad 5
      "\xe2\x82" "a",    // a cut character
      "\xf0\x9f\x98" "a", // a cut four-byte character
  };
  for (const char* bytes : ignored) {
    const Decoded d = Decode(bytes);
    EXPECT_EQ(d.key, 0u) << testing::PrintToString(std::string(bytes));
    EXPECT_GE(d.consumed, 1u) << testing::PrintToString(std::string(bytes));
  }
  // A bad byte never swallows the character after it.
  EXPECT_EQ(Decode("\xc3" "a").consumed, 1u);
  EXPECT_EQ(Decode("\xe2\x82" "a").consumed, 2u);
  // A control byte inside a sequence ends it there; the byte is a key.
  EXPECT_EQ(Decode("\x1b[1\r").consumed, 3u);
}

// A terminal set to a one-byte character set (Latin-1) sends a typed letter
// beyond ASCII as one byte that is no UTF-8: it is a key of that byte held,
// so that what is typed matches the host's names of that character set.
TEST(DecodeTerminalKey, ALoneByteThatIsNoUtf8IsAKeyOfThatByte) {
  // (A lead byte last in the input may yet begin a character: it waits.)
  EXPECT_EQ(Decode("\xe9").consumed, 0u);
  for (const char* bytes : {"\xe9", "\xe9t", "\xff", "\xc0\xaf", "\xc3" "a", "\x80"}) {
    const Decoded d = Decode(bytes, true);
    const auto byte = static_cast<unsigned char>(bytes[0]);
    EXPECT_EQ(d.key, MakeKey(0, HeldByte(byte))) << testing::PrintToString(std::string(bytes));
    EXPECT_EQ(d.consumed, 1u) << testing::PrintToString(std::string(bytes));
    EXPECT_EQ(EncodeUtf8(KeyChar(d.key)), std::string(1, bytes[0]));
  }
}

// The terminal loop relies on this: once input is final, every buffer gives
// up at least one byte, so decoding always moves on.
TEST(DecodeTerminalKey, FinalInputAlwaysConsumesBytes) {
  for (int b1 = 0; b1 < 256; ++b1) {
    for (int b2 = 0; b2 < 256; ++b2) {
      for (const char* lead : {"\x1b", "\x1b[", "\x1bO", "\xe2"}) {
        std::string bytes = lead;
        bytes += static_cast<char>(b1);
        bytes += static_cast<char>(b2);
        const Decoded d = Decode(bytes, true);
        ASSERT_GE(d.consumed, 1u) << testing::PrintToString(bytes);
        ASSERT_LE(d.consumed, bytes.size()) << testing::PrintToString(bytes);
      }
    }
  }
}

TEST(KeyCodes, LettersFollowThePcKeyboard) {
  EXPECT_EQ(LetterScanCode('Q'), 0x10);
  EXPECT_EQ(LetterScanCode('p'), 0x19);
  EXPECT_EQ(LetterScanCode('A'), 0x1E);
  EXPECT_EQ(LetterScanCode('L'), 0x26);
  EXPECT_EQ(LetterScanCode('Z'), 0x2C);
  EXPECT_EQ(LetterScanCode('M'), 0x32);
  EXPECT_EQ(LetterScanCode('1'), 0);
  EXPECT_EQ(AltKey('x'), 0x2D000000u);
  EXPECT_EQ(CtrlKey('d'), MakeKey(0x20, 0x04));
  EXPECT_EQ(CtrlKey('U'), MakeKey(0x16, 0x15));
}

TEST(KeyCodes, KeyOfCharMapsControlCharacters) {
  EXPECT_EQ(KeyOfChar(0x1B), kKeyEsc);
  EXPECT_EQ(KeyOfChar(0x0C), CtrlKey('L'));
  EXPECT_EQ(KeyOfChar(0), 0u);
  EXPECT_EQ(KeyOfChar(0x85), 0u);  // C1 control
  EXPECT_EQ(KeyOfChar(U'ß'), MakeKey(0, U'ß'));
}

}  // namespace
