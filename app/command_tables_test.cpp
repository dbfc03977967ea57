// The command tables as the program installs them: every key that a key bar
// or a help row names has its command in that mode.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_window.h"
#include "app/run_modes.h"
#include "screen/screen.h"
#include "treeview/help.h"
#include "treeview/tree_commands.h"
#include "treeview/tree_draw.h"

namespace {

const std::map<std::string, KeyWord, std::less<>> kKeysByName = {
    {"F1", ExtendedKey(kScanF1)},   {"F2", ExtendedKey(kScanF2)},
    {"F3", ExtendedKey(kScanF3)},   {"F4", ExtendedKey(kScanF4)},
    {"F5", ExtendedKey(kScanF5)},   {"F6", ExtendedKey(kScanF6)},
    {"F7", ExtendedKey(kScanF7)},   {"F8", ExtendedKey(kScanF8)},
    {"F9", ExtendedKey(kScanF9)},   {"F10", ExtendedKey(kScanF10)},
    {"Alt-F", AltKey('F')},         {"Alt-F5", ExtendedKey(kScanAltF5)},
    {"Alt-R", AltKey('R')},         {"Alt-S", AltKey('S')},
    {"Alt-X", AltKey('X')},
    {"Ctrl-D", CtrlKey('D')},       {"^D", CtrlKey('D')},
    {"Ctrl-K", CtrlKey('K')},       {"Ctrl-L", CtrlKey('L')},
    {"Ctrl-S", CtrlKey('S')},       {"Ctrl-T", CtrlKey('T')},
    {"Ctrl-U", CtrlKey('U')},       {"Space", U' '},
    {"A", U'A'}, {"C", U'C'}, {"D", U'D'}, {"E", U'E'}, {"M", U'M'},
    {"R", U'R'}, {"S", U'S'}, {"X", U'X'}, {"◄┘", kKeyEnter},
};

// Keys the tree key loop handles itself in every tree mode: the moves, and
// the keys that end the mode.
const std::set<std::string, std::less<>> kLoopKeys = {
    "↑ ↓ ← →", "Home", "End", "PgUp, PgDn", "Ctrl-Home", "◄┘", "Esc, Alt-X", "Esc", "Alt-X",
    "All cursor keys",
};

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The longest key name that text ends with, standing apart; text itself
// when none does (and the lookup fails, naming it).
std::string KeyAtEnd(const std::string& text) {
  std::string best;
  auto consider = [&](const std::string& name) {
    if (name.size() <= best.size() || text.size() < name.size()) return;
    const size_t at = text.size() - name.size();
    if (text.compare(at, name.size(), name) == 0 && (at == 0 || text[at - 1] == ' ')) best = name;
  };
  for (const auto& [name, key] : kKeysByName) consider(name);
  for (const std::string& name : kLoopKeys) consider(name);
  return best.empty() ? text : best;
}

// The keys a help row names: the one before each arrow ("=>" or "═>").
std::vector<std::string> KeysOfHelpRow(std::string_view row) {
  std::vector<std::string> keys;
  size_t from = 0;
  for (;;) {
    const size_t arrow = std::min(row.find("=>", from), row.find("═>", from));
    if (arrow == std::string_view::npos) return keys;
    keys.push_back(KeyAtEnd(Trimmed(row.substr(from, arrow - from))));
    from = row.find('>', arrow) + 1;
  }
}

bool HasTreeCommand(TreeMode mode, const std::string& name) {
  const auto key = kKeysByName.find(name);
  return key != kKeysByName.end() && FindTreeCommand(mode, key->second) != nullptr;
}

void ExpectTreeCommandsFor(TreeMode mode, const HelpPage& page) {
  for (const std::string_view row : page.rows) {
    for (const std::string& name : KeysOfHelpRow(row)) {
      if (kLoopKeys.count(name)) continue;
      EXPECT_TRUE(HasTreeCommand(mode, name)) << name << " in \"" << row << "\"";
    }
  }
}

TEST(CommandTablesTest, EveryHelpRowOfTheTreeModesHasItsCommand) {
  InstallCommands();
  ExpectTreeCommandsFor(kTreeBrowse, helpBrowse);
  ExpectTreeCommandsFor(kTreeTarget, helpTarget);
  ExpectTreeCommandsFor(kTreeTrack, helpTrack);
}

// The browse bar's words are the view's, its commands every layer's: each
// key it names runs a command of the browse mode.
TEST(CommandTablesTest, EveryKeyOfTheBrowseBarHasItsCommand) {
  InstallCommands();
  ASSERT_FALSE(kBrowseBar.entries.empty());
  for (const KeyBarEntry& entry : kBrowseBar.entries)
    EXPECT_TRUE(HasTreeCommand(kTreeBrowse, std::string(entry.key))) << entry.key;
}

TEST(CommandTablesTest, TheFileWindowHasACommandForEveryKeyItNames) {
  std::vector<std::string> names;
  for (const std::string_view row : helpFiles.rows)
    for (const std::string& name : KeysOfHelpRow(row)) names.push_back(name);
  for (const KeyBarEntry& entry : kFileWindowBar.entries) names.emplace_back(entry.key);
  for (const std::string& name : names) {
    if (name == "Esc") continue;
    const auto key = kKeysByName.find(name);
    ASSERT_NE(key, kKeysByName.end()) << name;
    EXPECT_NE(FindFileCommand(key->second), nullptr) << name;
  }
}

// The key names of the manual's list items (".It Ic F8 , Tab") in each of
// its subsections (".Ss The file window").
std::map<std::string, std::set<std::string>> ManualItemWords() {
  std::ifstream file(ZAV_MANUAL);
  std::map<std::string, std::set<std::string>> words;
  std::string section, line;
  while (std::getline(file, line)) {
    if (line.starts_with(".Ss ")) section = line.substr(4);
    if (!line.starts_with(".It ")) continue;
    std::istringstream items(line.substr(4));
    for (std::string word; items >> word;) words[section].insert(word);
  }
  return words;
}

// A help row's key as the manual writes it: "PgUp, PgDn" is two items, the
// arrows are Up, Down, Left and Right, "◄┘" is Enter.
std::vector<std::string> ManualNames(const std::string& key) {
  if (key == "↑ ↓ ← →") return {"Up", "Down", "Left", "Right"};
  if (key == "◄┘") return {"Enter"};
  if (key == "^D") return {"Ctrl-D"};
  if (key == "All cursor keys") return {"Up"};
  std::vector<std::string> names;
  std::istringstream parts(key);
  for (std::string part; std::getline(parts, part, ',');) names.push_back(Trimmed(part));
  return names;
}

void ExpectInManual(const std::set<std::string>& items, const HelpPage& page, const char* where) {
  for (const std::string_view row : page.rows)
    for (const std::string& key : KeysOfHelpRow(row))
      for (const std::string& name : ManualNames(key))
        EXPECT_TRUE(items.count(name)) << name << " is not an item of " << where;
}

TEST(CommandTablesTest, TheManualListsEveryKeyOfEachMode) {
  auto words = ManualItemWords();
  ASSERT_FALSE(words.empty()) << "no manual at " << ZAV_MANUAL;
  ExpectInManual(words["The tree"], helpBrowse, "The tree");
  ExpectInManual(words["Track mode"], helpTrack, "Track mode");
  ExpectInManual(words["The file window"], helpFiles, "The file window");
  for (const KeyBarEntry& entry : kFileWindowBar.entries)
    for (const std::string& item : ManualNames(std::string(entry.key)))
      EXPECT_TRUE(words["The file window"].count(item)) << entry.key << " of the file window's bar";
  // The target choice names most of its keys as those of the tree.
  std::set<std::string> all;
  for (const auto& [section, items] : words) all.insert(items.begin(), items.end());
  ExpectInManual(all, helpTarget, "the manual");
}

TEST(CommandTablesTest, HelpRowsNameTheirKeys) {
  EXPECT_EQ(KeysOfHelpRow(helpBrowse.rows[0]), (std::vector<std::string>{"↑ ↓ ← →", "F1"}));
  EXPECT_EQ(KeysOfHelpRow(helpBrowse.rows[9]), (std::vector<std::string>{"F10"}));
  EXPECT_EQ(KeysOfHelpRow(helpBrowse.rows[10]), (std::vector<std::string>{"Ctrl-D", "Ctrl-U"}));
  EXPECT_EQ(KeysOfHelpRow(helpTarget.rows[6]), (std::vector<std::string>{"◄┘", "F7"}));
  EXPECT_EQ(KeysOfHelpRow(helpFiles.rows[1]), (std::vector<std::string>{"A", "F10"}));
  EXPECT_EQ(KeysOfHelpRow(helpFiles.rows[12]), (std::vector<std::string>{}));
}

}  // namespace
