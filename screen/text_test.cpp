#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "screen/text.h"
#include "screen/wide_testing.h"

namespace {

TEST(Utf8, DecodeAndEncodeRoundTrip) {
  const std::string text = "a│é€😀";
  EXPECT_EQ(DecodeUtf8(text), U"a│é€😀");
  EXPECT_EQ(EncodeUtf8(DecodeUtf8(text)), text);
  EXPECT_EQ(EncodeUtf8(U'─'), "─");
  EXPECT_EQ(EncodeUtf8(static_cast<char32_t>(0xD800)), "\uFFFD");
}

TEST(Utf8, BadBytesBecomeReplacementCharacters) {
  struct Case {
    const char* bytes;
    std::u32string chars;
  };
  const Case cases[] = {
      {"a\xff" "b", U"a\uFFFDb"},
      {"\xe2\x94" "x", U"\uFFFDx"},         // cut sequence: one U+FFFD, x kept
      {"\xc0\xaf", U"\uFFFD\uFFFD"},        // overlong: each byte bad
      {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\x80", U"\uFFFD"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecodeUtf8(c.bytes), c.chars) << testing::PrintToString(std::string(c.bytes));
}

// Held, a bad byte is a character of its own that gives its byte back, so
// a name that is not UTF-8 survives being edited; nothing merges with it.
TEST(Utf8, HeldBytesComeBackAsTheyWere) {
  struct Case {
    std::string bytes;
    std::u32string chars;
  };
  const char32_t e9 = HeldByte(0xE9);
  const Case cases[] = {
      {"caf\xe9.txt", U"caf" + std::u32string(1, e9) + U".txt"},
      {"\xe2\x94" "x", {HeldByte(0xE2), HeldByte(0x94), U'x'}},
      {"\xc0\xaf", {HeldByte(0xC0), HeldByte(0xAF)}},
      {"\xed\xa0\x80", {HeldByte(0xED), HeldByte(0xA0), HeldByte(0x80)}},
      {"\xf4\x90\x80\x80", {HeldByte(0xF4), HeldByte(0x90), HeldByte(0x80), HeldByte(0x80)}},
      {"\xe9\xe9", {e9, e9}},
      {"é€\xff", {U'é', U'€', HeldByte(0xFF)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeKeepingBytes(c.bytes), c.chars) << testing::PrintToString(c.bytes);
    EXPECT_EQ(EncodeUtf8(c.chars), c.bytes) << testing::PrintToString(c.bytes);
  }
  EXPECT_TRUE(IsHeldByte(e9));
  EXPECT_FALSE(IsHeldByte(0xDC7F));  // no byte below 80h is ever bad
  EXPECT_EQ(EncodeUtf8(static_cast<char32_t>(0xDC7F)), "\uFFFD");
}

TEST(TextHelpers, RemoveLastCharTakesOneCharacterOrOneBadByte) {
  struct Case {
    std::string text, left;
  };
  const Case cases[] = {
      {"", ""}, {"a", ""}, {"CAFÉ", "CAF"}, {"CAF\xe9", "CAF"}, {"a\xe2\x94", "a\xe2"}, {"a😀", "a"},
  };
  for (Case c : cases) {
    const std::string text = c.text;
    RemoveLastChar(c.text);
    EXPECT_EQ(c.text, c.left) << testing::PrintToString(text);
  }
}

TEST(TextHelpers, LengthsCountCharacters) {
  EXPECT_EQ(TextLength(""), 0u);
  EXPECT_EQ(TextLength("straße"), 6u);
  EXPECT_EQ(TextLength("a\xff" "b"), 3u);
  EXPECT_EQ(TextLeft("élan vital", 4), "élan");
  EXPECT_EQ(TextLeft("ab", 5), "ab");
  EXPECT_EQ(TextRight("C:\\мир\\дом", 3), "дом");
  EXPECT_EQ(TextRight("ab", 5), "ab");
  EXPECT_EQ(TextRight("ab", 0), "");
}

TEST(TextHelpers, CutToBytesNeverCutsInsideACharacter) {
  EXPECT_EQ(CutToBytes("abc", 2), "ab");
  EXPECT_EQ(CutToBytes("aé", 2), "a");   // é takes 2 bytes
  EXPECT_EQ(CutToBytes("aé", 3), "aé");
  EXPECT_EQ(CutToBytes("€€", 5), "€");
  EXPECT_EQ(CutToBytes("€", 0), "");
  EXPECT_EQ(CutToBytes("a\xff", 2), "a\xff");  // a bad byte is one character
}

TEST(TextHelpers, PaddingAndCentring) {
  struct Case {
    std::string got, expected;
  };
  const Case cases[] = {
      {PadRight("é", 3), "é  "},
      {PadRight("abcd", 3), "abcd"},  // never cut
      {PadRight("", 2, U'▒'), "▒▒"},
      {PadLeft("7", 3), "  7"},
      {PadLeft("мир", 5, U'.'), "..мир"},
      {Center("ab", 7), "  ab   "},  // (7-2) div 2 before, the rest after
      {Center("abc", 7, U'─'), "──abc──"},
      {Center("abcdefgh", 7), "abcdefgh"},
      {Center("", 3), "   "},
      {CharString(3, U'░'), "░░░"},
      {CharString(0, U'x'), ""},
      {Trim("  a b \t"), "a b"},
      {Trim("   "), ""},
      {NumberToText(42, 5), "   42"},
      {NumberToText(-7), "-7"},
      {NumberToText(123456, 3), "123456"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(TextHelpers, NameExtension) {
  EXPECT_EQ(NameExtension("README.TXT"), "TXT");
  EXPECT_EQ(NameExtension("archive.tar.gz"), "gz");
  EXPECT_EQ(NameExtension("Makefile"), "");
  EXPECT_EQ(NameExtension("name."), "");
  EXPECT_EQ(NameExtension(".profile"), "");  // a hidden name, no extension
  EXPECT_EQ(NameExtension(".."), "");
}

TEST(UpperCase, LettersOfLatinGreekAndCyrillic) {
  struct Case {
    char32_t small, capital;
  };
  const Case cases[] = {
      {U'a', U'A'}, {U'z', U'Z'}, {U'1', U'1'}, {U'à', U'À'}, {U'þ', U'Þ'},
      {U'÷', U'÷'}, {U'ÿ', U'Ÿ'}, {U'ß', U'ß'}, {U'µ', U'µ'},
      {U'ā', U'Ā'}, {U'Ā', U'Ā'}, {U'ĳ', U'Ĳ'}, {U'ĺ', U'Ĺ'}, {U'ň', U'Ň'},
      {U'ŋ', U'Ŋ'}, {U'ŷ', U'Ŷ'}, {U'ź', U'Ź'}, {U'ž', U'Ž'}, {U'ı', U'I'},
      {U'ĸ', U'ĸ'}, {U'ſ', U'S'},
      {U'α', U'Α'}, {U'ω', U'Ω'}, {U'ς', U'Σ'}, {U'ά', U'Ά'}, {U'ώ', U'Ώ'},
      {U'ϊ', U'Ϊ'},
      {U'а', U'А'}, {U'я', U'Я'}, {U'ё', U'Ё'}, {U'џ', U'Џ'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UpperChar(c.small), c.capital) << "U+" << std::hex << static_cast<uint32_t>(c.small);
  EXPECT_EQ(UpperCase("straße/élan/мир"), "STRAßE/ÉLAN/МИР");
  EXPECT_EQ(UpperCase("a\xff" "b"), "A\xff" "B");  // bad bytes kept as they are
}

TEST(UpperCase, ComparisonsIgnoreCase) {
  EXPECT_TRUE(SameIgnoringCase("Élan", "éLAN"));
  EXPECT_FALSE(SameIgnoringCase("elan", "élan"));
  EXPECT_TRUE(StartsWithIgnoringCase("Документы", "ДОК"));
  EXPECT_FALSE(StartsWithIgnoringCase("doc", "docs"));
  EXPECT_TRUE(ContainsIgnoringCase("my Projects", "PROJ"));
  EXPECT_FALSE(ContainsIgnoringCase("my Projects", "xyz"));
}

// The folding comparisons give what the comparisons of UpperCase forms
// give, on ASCII, UTF-8 and bytes that are not UTF-8, for every prefix and
// part of every name (cut at each byte, inside characters too).
TEST(UpperCase, FoldedComparisonsAgreeWithUpperCaseForms) {
  const std::string names[] = {
      "",
      "RubyBootSlides",
      "my Projects 2",
      "straße-Élan",
      "ÿıſ-ĳ",                    // their capitals differ in length or code
      "Документы",
      "άώϊ",
      "a\xff" "b",               // a byte that starts nothing
      "\xe2\x94" "x",            // a cut sequence
      "\xc0\xaf\xed\xa0\x80",    // overlong, surrogate
      "z\xc3",                   // ends inside a character
      "€😀é",
  };
  const std::string extra[] = {"", "X", "\xc3", "\xc3\x89", "É", "I", "S", "Ÿ", "\xff" "B"};
  std::vector<std::string> texts(std::begin(extra), std::end(extra));
  for (const std::string& name : names)
    for (size_t from = 0; from <= name.size(); ++from)
      for (size_t to = from; to <= name.size(); ++to) texts.push_back(name.substr(from, to - from));
  for (const std::string& name : names) {
    const std::string upperName = UpperCase(name);
    for (const std::string& text : texts) {
      const std::string upper = UpperCase(text);
      EXPECT_EQ(StartsWithFolded(name, upper), upperName.starts_with(upper))
          << testing::PrintToString(name) << " starts with " << testing::PrintToString(text);
      EXPECT_EQ(ContainsFolded(name, upper), upperName.find(upper) != std::string::npos)
          << testing::PrintToString(name) << " holds " << testing::PrintToString(text);
    }
  }
}

TEST(UpperCase, FoldedComparisonsOnTypicalNames) {
  EXPECT_TRUE(StartsWithFolded("rubyBoot", "RUBY"));
  EXPECT_FALSE(StartsWithFolded("rub", "RUBY"));
  EXPECT_TRUE(StartsWithFolded("élan", "É"));
  EXPECT_FALSE(StartsWithFolded("elan", "É"));
  EXPECT_TRUE(StartsWithFolded("ıx", "IX"));   // dotless i folds to I
  EXPECT_TRUE(ContainsFolded("my Документы", "КУМ"));
  EXPECT_TRUE(ContainsFolded("a\xff" "b", "\xff" "B"));  // bad bytes compare as they are
  EXPECT_FALSE(ContainsFolded("a\xff" "b", "\xfe"));
  // Longer than the fold buffer: the same answer.
  const std::string longName = std::string(2000, 'a') + "ÿend";
  EXPECT_TRUE(ContainsFolded(longName, "ŸEND"));
  size_t pos = 0;
  EXPECT_EQ(UpperCharAt("ÿ", pos), U'Ÿ');
  EXPECT_EQ(pos, 2u);
  pos = 0;
  EXPECT_EQ(UpperCharAt("\xff", pos), HeldByte(0xFF));  // distinct from any other bad byte
  EXPECT_EQ(pos, 1u);
  pos = 0;
  EXPECT_EQ(UpperCharAt("\xe2\x94" "x", pos), HeldByte(0xE2));
  EXPECT_EQ(pos, 1u);
}

}  // namespace

// Widths and cuts count the terminal's columns: a wide character takes two,
// a mark none (it stays with its character), and a cut never halves a wide
// character: "~" takes the freed column.
TEST(TextWidths, CutsCountColumnsAndKeepCharactersWhole) {
  const wide_testing::Utf8Widths utf8;
  struct Case {
    std::string text;
    size_t cells;
    size_t width;
    std::string cut, cutFront;
  };
  const Case cases[] = {
      {wide_testing::kCjk, 6, 6, "日本語", "日本語"},
      {wide_testing::kCjk, 5, 6, "日本~", "~本語"},
      {wide_testing::kCjk, 4, 6, "日~", "~語"},  // 本 would be halved
      {wide_testing::kEmoji, 6, 7, "emoji~", "~oji😀"},
      {wide_testing::kEmoji, 5, 7, "emoj~", "~ji😀"},
      {wide_testing::kEmoji, 7, 7, "emoji😀", "emoji😀"},
      {wide_testing::kCombining, 3, 3, "e\u0301te", "e\u0301te"},
      {wide_testing::kCombining, 2, 3, "e\u0301~", "~e"},
      {wide_testing::kJoined, 2, 2, "a\u200Db", "a\u200Db"},
      {"\u0301x", 2, 2, "\u0301x", "\u0301x"},  // a mark alone stands on a blank
      {"x\xff", 2, 2, "x\xff", "x\xff"},        // a bad byte: one column
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " in " + std::to_string(c.cells));
    EXPECT_EQ(TextWidth(c.text), c.width);
    EXPECT_EQ(CutWithMark(c.text, c.cells), c.cut);
    EXPECT_EQ(CutFrontWithMark(c.text, c.cells), c.cutFront);
    EXPECT_LE(TextWidth(CutWithMark(c.text, c.cells)), c.cells);
    EXPECT_EQ(TextWidth(PadRight(CutWithMark(c.text, c.cells), c.cells)), c.cells);
  }
}
