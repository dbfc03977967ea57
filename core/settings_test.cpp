#include "core/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <vector>

#include "tests/support/test_support.h"

namespace {

struct SettingsCase {
  std::string zav;
  std::string browser, archiver, editor, sort;
  int lines;
  int width = 15;
  ChoiceOrder order = ChoiceOrder::kTree;
  bool mouse = false;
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
  EXPECT_EQ(settings.levelWidth, c.width);
  EXPECT_EQ(settings.choiceOrder, c.order);
  EXPECT_EQ(settings.mouse, c.mouse);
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
        // W: the outline's level width, 15 to 40; found after every other
        // item, so a value holding "W:" keeps it.
        SettingsCase{"W:24", "", "", "", "", 0, 24},
        SettingsCase{"w:40;H:25", "", "", "", "", 25, 40},
        SettingsCase{"W:99", "", "", "", "", 0, 40},
        SettingsCase{"W:3", "", "", "", "", 0, 15},
        SettingsCase{"W:wide", "", "", "", "", 0, 15},
        SettingsCase{"EDITOR:vim -cW:20;W:30", "", "", "vim -cW:20", "", 0, 30},
        // O: the choice window's order, tree (T, the default) or ranked (R);
        // found last, as W: is.
        SettingsCase{"O:R", "", "", "", "", 0, 15, ChoiceOrder::kRanked},
        SettingsCase{"o:r;W:20", "", "", "", "", 0, 20, ChoiceOrder::kRanked},
        SettingsCase{"O:T", "", "", "", "", 0},
        SettingsCase{"O:x", "", "", "", "", 0},
        SettingsCase{"EDITOR:vi -cO:R", "", "", "vi -cO:R", "", 0},
        // M: the mouse, 1 on, 0 (the default) off; found last too.
        SettingsCase{"M:1", "", "", "", "", 0, 15, ChoiceOrder::kTree, true},
        SettingsCase{"o:r;m:1", "", "", "", "", 0, 15, ChoiceOrder::kRanked, true},
        SettingsCase{"M:0", "", "", "", "", 0},
        SettingsCase{"M:yes", "", "", "", "", 0},
        SettingsCase{"EDITOR:vi -cM:1", "", "", "vi -cM:1", "", 0},
        // Commands hold 255 characters.
        SettingsCase{"BROWSER:" + kLong, kLong.substr(0, 255), "", "", "", 0}));

// A key or a text whose capitals are shorter or longer than its small
// letters ("ı" and "I", "ſ" and "S", "ß" and "SS") is matched by offsets in
// the text itself: the item found is taken out whole, nothing past the text.
TEST(ExtractSetting, KeysWhoseCapitalsChangeLength) {
  struct Case {
    std::string key, text, value, rest;
  } cases[] = {{"ı", "I", "", "I"},
               {"ıx:", "Ix:1;H:2", "", "Ix:1;H:2"},
               {"ſ:", "s:1;H:2", "", "s:1;H:2"},
               {"ß:", "ẞ:1;H:2", "", "ẞ:1;H:2"},
               {"H:", "ıſß;h:2;x", "2", "ıſß;x"},
               {"é:", "É:1", "1", ""}};
  for (const Case& c : cases) {
    std::string text = c.text, value;
    ExtractSetting(c.key, text, value, 16);
    EXPECT_EQ(value, c.value) << c.key << " in " << c.text;
    EXPECT_EQ(text, c.rest) << c.key << " in " << c.text;
  }
}

// The jump mode takes the choice window's order and leaves the rest as
// it was.
TEST(ReadChoiceOrder, TakesTheOrderAlone) {
  TempDrive drive;
  DefaultSettings();
  const Settings defaults = settings;
  ::setenv("ZAV", "EDITOR:nano %;H:25;O:R", 1);
  ReadChoiceOrder();
  ::unsetenv("ZAV");
  EXPECT_EQ(settings.choiceOrder, ChoiceOrder::kRanked);
  EXPECT_EQ(settings.editorCmd, defaults.editorCmd);
  EXPECT_EQ(settings.lineRequest, 0);
}

// ... and the mouse, which its choice window takes too.
TEST(ReadChoiceOrder, TakesTheMouseToo) {
  TempDrive drive;
  DefaultSettings();
  ::setenv("ZAV", "SORT:E;M:1", 1);
  ReadChoiceOrder();
  ::unsetenv("ZAV");
  EXPECT_TRUE(settings.mouse);
  EXPECT_EQ(settings.sortOrder, "");
}

// Every character a host name can hold, but the separators and the
// control keys (which are commands).
TEST(NameChars, EveryNameCharacterButTheSeparators) {
  for (char32_t ch : std::u32string(U" .aZ9é\x08ж\"+,:;<=>[]|*?~"))
    EXPECT_TRUE(IsNameChar(ch)) << static_cast<uint32_t>(ch);
  for (char32_t ch : std::u32string(U"/\\\x01\x1B\x7F\x0D\x09"))
    EXPECT_FALSE(IsNameChar(ch)) << static_cast<uint32_t>(ch);
}

}  // namespace

// The README's word on each default, rendered from the defaults themselves:
// each variable the default consults is set in turn to its own name ("$PAGER"),
// then none is set.  "`KEY:` (default `a`, else `b`)", '|' escaped for the table.
std::string DescribedDefault(const std::string& key, const std::vector<std::string>& vars,
                             std::string Settings::*command) {
  for (const std::string& var : vars) ::unsetenv(var.c_str());
  std::vector<std::string> forms;
  for (const std::string& var : vars) {
    ::setenv(var.c_str(), ("$" + var).c_str(), 1);
    DefaultSettings();
    forms.push_back(settings.*command);
    ::unsetenv(var.c_str());
  }
  DefaultSettings();
  forms.push_back(settings.*command);
  std::string text = "`" + key + ":` (default `";
  for (size_t i = 0; i < forms.size(); ++i) {
    if (i > 0) text += "`, else `";
    for (char c : forms[i]) text += c == '|' ? std::string("\\|") : std::string(1, c);
  }
  return text + "`)";
}

TEST(Defaults, AreTheOnesTheReadmeDescribes) {
  TempDrive drive;
  std::ifstream in(std::string(ZAV_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(in) << "README.md not found";
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const std::string& described :
       {DescribedDefault("BROWSER", {"PAGER"}, &Settings::browserCmd),
        DescribedDefault("ARCHIVER", {"PAGER"}, &Settings::archiverCmd),
        DescribedDefault("EDITOR", {"VISUAL", "EDITOR"}, &Settings::editorCmd)}) {
    EXPECT_NE(readme.find(described), std::string::npos) << described;
  }
}
