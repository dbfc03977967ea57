#include "frame/core/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ostream>

#include "tests/support/test_support.h"

namespace {

struct SettingsCase {
  std::string zav;
  std::string browser, archiver, editor, sort;
  int lines;
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.zav.substr(0, 40); }

class ReadSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(ReadSettingsTest, TakesItemsOutOfTheVariable) {
  TempDrive drive;
  const SettingsCase& c = GetParam();
  ::setenv("PAGER", "less", 1);
  ::setenv("VISUAL", "vi", 1);
  DefaultSettings();
  Settings defaults = settings;
  ::setenv("ZAV", c.zav.c_str(), 1);
  ReadSettings();
  ::unsetenv("ZAV");
  EXPECT_EQ(settings.browserCmd, c.browser.empty() ? defaults.browserCmd : c.browser);
  EXPECT_EQ(settings.archiverCmd, c.archiver.empty() ? defaults.archiverCmd : c.archiver);
  EXPECT_EQ(settings.editorCmd, c.editor.empty() ? defaults.editorCmd : c.editor);
  EXPECT_EQ(settings.sortOrder, c.sort);
  EXPECT_EQ(settings.lineRequest, c.lines);
}

const std::string kLong(300, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadSettingsTest,
    ::testing::Values(
        SettingsCase{"", "", "", "", "", 0},
        // Keys ignore case; values keep it (host commands are case-sensitive).
        // Without H: the terminal keeps its height.
        SettingsCase{"editor:q %", "", "", "q %", "", 0},
        SettingsCase{"SORT:en;EDITOR:ED", "", "", "ED", "EN", 0},
        SettingsCase{"H:;EDITOR:ED", "", "", "ED", "", 0},
        SettingsCase{"H:25", "", "", "", "", 25},
        // Keys are found anywhere, H: first: GRAPH: gives up its "H:".
        SettingsCase{"BROWSER:GRAPH:X", "GRAP", "", "", "", 25},
        SettingsCase{"H:50;BROWSER:less -R %", "less -R %", "", "", "", 50},
        SettingsCase{"h:43", "", "", "", "", 50},
        SettingsCase{"EDITOR:;ARCHIVER:unzip -l %", "", "unzip -l %", "", "", 0},
        // Commands hold 255 characters.
        SettingsCase{"BROWSER:" + kLong, kLong.substr(0, 255), "", "", "", 0}));

// Every character a host name can hold, but the separators and the
// control keys (which are commands).
TEST(NameChars, EveryNameCharacterButTheSeparators) {
  for (char32_t ch : std::u32string(U" .aZ9é\x08ж\"+,:;<=>[]|*?~"))
    EXPECT_TRUE(IsNameChar(ch)) << static_cast<uint32_t>(ch);
  for (char32_t ch : std::u32string(U"/\\\x01\x1B\x7F\x0D\x09"))
    EXPECT_FALSE(IsNameChar(ch)) << static_cast<uint32_t>(ch);
}

}  // namespace
