// The command tables as the program installs them: every key that a key bar
// or a help row names has its command in that mode, and the browse bar shows
// each command's own label.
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

// The (key, word) pairs of a key bar: each key between two markers, its word
// the text up to the next key.
std::vector<std::pair<std::string, std::string>> BarEntries(const KeyBar& bar) {
  std::vector<std::pair<std::string, std::string>> entries;
  std::string_view text = bar.text;
  for (size_t at = text.find('\x01'); at != std::string_view::npos;) {
    const size_t end = text.find('\x01', at + 1);
    const size_t next = text.find('\x01', end + 1);
    entries.emplace_back(std::string(text.substr(at + 1, end - at - 1)),
                         Trimmed(text.substr(end + 1, next == std::string_view::npos ? next : next - end - 1)));
    at = next;
  }
  return entries;
}

bool HasTreeCommand(TreeMode mode, const std::string& name) {
  const auto key = kKeysByName.find(name);
  return key != kKeysByName.end() && FindTreeCommand(mode, key->second) != nullptr;
}

void ExpectTreeCommandsFor(TreeMode mode, const std::string_view* rows, int count) {
  for (int i = 0; i < count; ++i) {
    for (const std::string& name : KeysOfHelpRow(rows[i])) {
      if (kLoopKeys.count(name)) continue;
      EXPECT_TRUE(HasTreeCommand(mode, name)) << name << " in \"" << rows[i] << "\"";
    }
  }
}

TEST(CommandTablesTest, EveryHelpRowOfTheTreeModesHasItsCommand) {
  InstallCommands();
  ExpectTreeCommandsFor(kTreeBrowse, helpBrowse, 13);
  ExpectTreeCommandsFor(kTreeTarget, helpTarget, 11);
  ExpectTreeCommandsFor(kTreeTrack, helpTrack, 4);
}

TEST(CommandTablesTest, TheBrowseBarShowsEachCommandsLabel) {
  InstallCommands();
  const auto entries = BarEntries(kBrowseBar);
  ASSERT_EQ(entries.size(), 10u);
  for (const auto& [name, word] : entries) {
    const TreeCommand* command = FindTreeCommand(kTreeBrowse, kKeysByName.at(name));
    ASSERT_NE(command, nullptr) << name;
    EXPECT_EQ(command->label, word) << name;
  }
}

TEST(CommandTablesTest, TheFileWindowHasACommandForEveryKeyItNames) {
  std::vector<std::string> names;
  for (const std::string_view row : helpFiles)
    for (const std::string& name : KeysOfHelpRow(row)) names.push_back(name);
  for (const auto& [name, word] : BarEntries(kFileWindowBar)) names.push_back(name);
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

void ExpectInManual(const std::set<std::string>& items, const std::string_view* rows, int count,
                    const char* where) {
  for (int i = 0; i < count; ++i)
    for (const std::string& key : KeysOfHelpRow(rows[i]))
      for (const std::string& name : ManualNames(key))
        EXPECT_TRUE(items.count(name)) << name << " is not an item of " << where;
}

TEST(CommandTablesTest, TheManualListsEveryKeyOfEachMode) {
  auto words = ManualItemWords();
  ASSERT_FALSE(words.empty()) << "no manual at " << ZAV_MANUAL;
  ExpectInManual(words["The tree"], helpBrowse, 13, "The tree");
  ExpectInManual(words["Track mode"], helpTrack, 4, "Track mode");
  ExpectInManual(words["The file window"], helpFiles, 13, "The file window");
  for (const auto& [name, word] : BarEntries(kFileWindowBar))
    for (const std::string& item : ManualNames(name))
      EXPECT_TRUE(words["The file window"].count(item)) << name << " of the file window's bar";
  // The target choice names most of its keys as those of the tree.
  std::set<std::string> all;
  for (const auto& [section, items] : words) all.insert(items.begin(), items.end());
  ExpectInManual(all, helpTarget, 11, "the manual");
}

TEST(CommandTablesTest, HelpRowsNameTheirKeys) {
  EXPECT_EQ(KeysOfHelpRow(helpBrowse[0]), (std::vector<std::string>{"↑ ↓ ← →", "F1"}));
  EXPECT_EQ(KeysOfHelpRow(helpBrowse[9]), (std::vector<std::string>{"F10"}));
  EXPECT_EQ(KeysOfHelpRow(helpBrowse[10]), (std::vector<std::string>{"Ctrl-D", "Ctrl-U"}));
  EXPECT_EQ(KeysOfHelpRow(helpTarget[6]), (std::vector<std::string>{"◄┘", "F7"}));
  EXPECT_EQ(KeysOfHelpRow(helpFiles[1]), (std::vector<std::string>{"A", "F10"}));
  EXPECT_EQ(KeysOfHelpRow(helpFiles[12]), (std::vector<std::string>{}));
}

}  // namespace
