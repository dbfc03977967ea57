// Every command on names that hold quotes, shell syntax, control
// characters, invalid UTF-8, wide characters, wildcards and a backslash:
// nothing runs from a name, no control character reaches the screen, the
// outline's columns stay, and each command acts on exactly the entry named.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <clocale>
#include <cwchar>
#include <set>

#include "files/copy_move.h"
#include "files/file_search.h"
#include "files/files_testing.h"
#include "files/external_programs.h"
#include "core/settings.h"
#include "screen/screen_internal.h"
#include "tests/support/hostile_names.h"

namespace {

namespace fs = std::filesystem;
using files_testing::FileScreen;
using files_testing::HostExists;
using files_testing::ReadHost;
using hostile_names::Shown;

constexpr KeyWord kF4 = ExtendedKey(kScanF4), kF5 = ExtendedKey(kScanF5),
                  kF6 = ExtendedKey(kScanF6);
constexpr KeyWord kCtrlK = CtrlKey('K');
constexpr KeyWord kClear = MakeKey(0x15, 0x19);  // Ctrl-Y empties the field

bool IsControl(char32_t ch) { return ch < 0x20 || (ch >= 0x7F && ch < 0xA0); }

// What the terminal is sent for a cell: a cell below 20h holds a code page
// 437 glyph code, a wide character goes over two cells, marks join the
// character of their cell, and a character of another width goes as "?".
// Whether glyph (width columns, as the terminal has it) is a control
// character or of a width a cell cannot hold.
bool BadGlyph(char32_t glyph, int width) { return IsControl(glyph) || width < 1 || width > 2; }

// The first cell that would send the terminal a control character or a
// glyph of a width its cells do not hold, as "row,col U+code in row"; ""
// if none.
std::string ControlCellOnScreen() {
  for (int row = 1; row <= screenRows; ++row) {
    for (int col = 1; col <= screenCols; ++col) {
      const Cell cell = ShownCell(row, col);
      if (cell.ch == kWideTail) continue;
      const char32_t ch = cell.ch;
      const char32_t glyph = TerminalGlyph(ch, ch < 0x20 ? 1 : wcwidth(static_cast<wchar_t>(ch)));
      bool bad = BadGlyph(glyph, wcwidth(static_cast<wchar_t>(glyph)));
      for (char32_t mark : cell.marks) bad = bad || (mark != 0 && IsControl(mark));
      if (bad)
        return std::to_string(row) + "," + std::to_string(col) + " U+" +
               std::to_string(static_cast<uint32_t>(ch)) + " in " + ReadScreen(screenCols, row, 1);
    }
  }
  return "";
}

// ControlCellOnScreen's rule over a recorded screen (rows end in newlines):
// a character of no width is a mark of the one before it.
std::string ControlByteIn(const std::string& screen) {
  std::mbstate_t state{};
  bool afterChar = false;
  for (size_t i = 0; i < screen.size();) {
    wchar_t ch = 0;
    size_t length = std::mbrtowc(&ch, screen.data() + i, screen.size() - i, &state);
    if (length == 0 || length > 4) return "undecodable at " + std::to_string(i);
    const auto code = static_cast<char32_t>(ch);
    const char32_t glyph = TerminalGlyph(code, code < 0x20 ? 1 : wcwidth(ch));
    const int width = wcwidth(static_cast<wchar_t>(glyph));
    const bool mark = afterChar && code >= 0x80 && wcwidth(ch) == 0;
    if (code != U'\n' && !mark && BadGlyph(glyph, width))
      return screen.substr(i > 20 ? i - 20 : 0, 40);
    afterChar = code != U'\n';
    i += length;
  }
  return "";
}

// The index of the listed file name (0: not listed).
int IndexOf(const std::string& name) {
  for (int i = 1; i <= static_cast<int>(FileCount()); ++i)
    if (FileAt(i).name == name) return i;
  return 0;
}

// The host names of a folder's entries.
std::set<std::string> HostNames(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

struct HostileNamesTest : ::testing::Test {
  FileScreen s{{"DST", "SRC"}};
  std::vector<hostile_names::HostileName> names = hostile_names::Table();

  // Each hostile name as a directory (with a file inside, so that what
  // reaches it can be told) and as a file of SRC, with the decoys.
  void SetUp() override {
    // The terminal's widths of a UTF-8 locale, as a user's terminal has them.
    setlocale(LC_CTYPE, "C.UTF-8");
    for (const auto& n : names) {
      fs::create_directories(s.HostPath("H/" + n.host));
      s.MakeFile("H/" + n.host + "/inside", n.what);
      s.MakeFile("SRC/" + n.host, n.what);
    }
    for (const std::string& decoy : hostile_names::Decoys()) {
      fs::create_directories(s.HostPath("H/" + decoy));
      s.MakeFile("SRC/" + decoy, "decoy");
    }
    s.Rescan();
  }
  void TearDown() override {
    setlocale(LC_CTYPE, "C");
    DosChangeDir("C:\\");
    EXPECT_FALSE(HostExists(s.HostPath(hostile_names::kMarker)));
    EXPECT_FALSE(HostExists(s.HostPath("SRC/") + hostile_names::kMarker));
    EXPECT_FALSE(HostExists(s.HostPath("H/") + hostile_names::kMarker));
  }
  static std::string DirPath(const std::string& host) { return "C:\\H\\" + Shown(host); }
  void DecoysAreThere() {
    for (const std::string& decoy : hostile_names::Decoys()) {
      EXPECT_TRUE(HostExists(s.HostPath("H/" + decoy))) << decoy;
      EXPECT_EQ(ReadHost(s.HostPath("SRC/" + decoy)), "decoy") << decoy;
    }
  }
};

TEST_F(HostileNamesTest, ScanDrawJumpAndEnter) {
  ASSERT_NE(dirops_testing::Node("H"), nullptr);
  for (const auto& n : names) {
    SCOPED_TRACE(n.what);
    DirNode* node = FindNode(DirPath(n.host));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(NodeName(node), Shown(n.host));
    // Drawn with the cursor on it: no control character on the screen, and
    // the outline's line runs into the name at the node's column.
    PlaceCursorAt(DirPath(n.host));
    CursorPath();
    DrawStatus();
    EXPECT_EQ(ControlCellOnScreen(), "");
    // Enter changes to exactly that directory.
    HeadlessQueueKey(kKeyEnter);
    TreeKeyLoop();
    EXPECT_EQ(session.workPath, DirPath(n.host));
    ASSERT_EQ(DosChangeDir(session.workPath), kDosOk);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(cwd, fs::canonical(s.HostPath("H")).string() + "/" + n.host);
  }
  // The connectors stand in the columns of the first two levels (C:\ then
  // H's children), whatever names the rows hold.
  for (const DirNode* child = dirops_testing::Node("H")->firstChild; child; child = child->nextSibling) {
    PlaceCursorAt(PathOfNode(child));
    for (int row = 2; row < screenRows - 3; ++row) {
      for (int col = 1; col <= screenCols; ++col) {
        const char32_t ch = CellAt(row, col).ch;
        if (ch == U'├' || ch == U'└') {
          EXPECT_TRUE(col == 5 || col == 20) << "row " << row << " col " << col;
        }
      }
    }
    EXPECT_EQ(ControlCellOnScreen(), "");
  }
  // The typeable names are found by typing them.
  for (const auto& n : names) {
    if (!n.typeable || n.host[0] == '*' || n.host[0] == '?' || n.host[0] == ' ') continue;
    SCOPED_TRACE(n.what);
    PlaceCursorAt("C:\\H");
    CursorPath();
    HeadlessQueueText(n.host);
    HeadlessQueueKey(kKeyEsc);
    TreeKeyLoop();
    EXPECT_EQ(PathOfNode(tree.cursorNode), DirPath(n.host));
  }
}

TEST_F(HostileNamesTest, TheFileWindowListsAndDrawsEachName) {
  s.ListDir("SRC");
  std::set<std::string> listed;
  for (int i = 1; i <= static_cast<int>(FileCount()); ++i) listed.insert(FileAt(i).name);
  for (const auto& n : names) EXPECT_EQ(listed.count(Shown(n.host)), 1u) << n.what;
  EXPECT_EQ(listed.size(), names.size() + hostile_names::Decoys().size());
  // F8 on SRC: every screen the window showed, with the cursor on each name.
  s.StartAt("SRC");
  std::vector<KeyWord> keys{ExtendedKey(kScanF8)};
  for (size_t i = 0; i < listed.size(); ++i) keys.push_back(ExtendedKey(kScanDown));
  keys.push_back(kKeyEsc);
  s.Run(keys);
  EXPECT_TRUE(s.Saw("SRC"));
  for (const std::string& screen : HeadlessRecordedScreens()) EXPECT_EQ(ControlByteIn(screen), "");
}

TEST_F(HostileNamesTest, CopyMoveRenameAndDeleteActOnExactlyTheNamedFiles) {
  const std::string dst = s.HostPath("DST"), src = s.HostPath("SRC");
  // Copy every hostile file to DST (two up from SRC, over H, on the tree).
  s.ListDir("SRC");
  for (const auto& n : names) s.Tag({Shown(n.host)});
  HeadlessQueueKey(ExtendedKey(kScanUp));
  HeadlessQueueKey(ExtendedKey(kScanUp));
  HeadlessQueueKey(kKeyEnter);
  EXPECT_FALSE(TaggedOperation('C', 1, static_cast<int>(FileCount())));
  for (const auto& n : names) EXPECT_EQ(ReadHost(dst + "/" + n.host), n.what) << n.what;
  EXPECT_EQ(HostNames(dst).size(), names.size());
  // Rename each copy: exactly that file takes the new name.
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string renamed = "renamed" + std::to_string(i);
    ASSERT_EQ(RenameFile("C:\\DST\\" + Shown(names[i].host), "C:\\DST\\" + renamed), kDosOk)
        << names[i].what;
    EXPECT_EQ(ReadHost(dst + "/" + renamed), names[i].what);
    EXPECT_FALSE(HostExists(dst + "/" + names[i].host));
  }
  EXPECT_EQ(HostNames(dst).size(), names.size());
  // Move them from SRC to DST: each arrives whole, nothing stays behind.
  s.ListDir("SRC");
  for (const auto& n : names) s.Tag({Shown(n.host)});
  HeadlessQueueKey(ExtendedKey(kScanUp));
  HeadlessQueueKey(ExtendedKey(kScanUp));  // over H to DST
  HeadlessQueueKey(kKeyEnter);
  EXPECT_FALSE(TaggedOperation('M', 1, static_cast<int>(FileCount())));
  for (const auto& n : names) {
    EXPECT_FALSE(HostExists(src + "/" + n.host)) << n.what;
    EXPECT_EQ(ReadHost(dst + "/" + n.host), n.what) << n.what;
  }
  DecoysAreThere();
  // Delete each by name: exactly that one goes.
  for (const auto& n : names) {
    ASSERT_EQ(DeleteFile("C:\\DST\\" + Shown(n.host)), kDosOk) << n.what;
    EXPECT_FALSE(HostExists(dst + "/" + n.host)) << n.what;
  }
  EXPECT_EQ(HostNames(dst).size(), names.size());  // the renamed copies
  DecoysAreThere();
}

TEST_F(HostileNamesTest, DirectoryCommandsActOnExactlyTheNamedDirectory) {
  for (size_t i = 0; i < names.size(); ++i) {
    const auto& n = names[i];
    SCOPED_TRACE(n.what);
    // F4: renamed away and back is not possible for untypeable names, so away.
    s.StartAt("H\\" + Shown(n.host));
    const std::string renamed = "dir" + std::to_string(i);
    HeadlessQueueKey(kF4);
    HeadlessQueueKey(kClear);
    dirops_testing::DiskScreen::QueueTyped(renamed);
    s.Run({});
    EXPECT_EQ(ReadHost(s.HostPath("H/" + renamed + "/inside")), n.what);
    EXPECT_FALSE(HostExists(s.HostPath("H/" + n.host)));
    EXPECT_NE(FindNode("C:\\H\\" + renamed), nullptr);
    DosChangeDir("C:\\");
  }
  // F5 with the names a user can type; the typed "⧵" makes a backslash.
  for (const auto& n : names) {
    if (!n.typeable && n.host != "back\\slash") continue;
    SCOPED_TRACE(n.what);
    s.StartAt("H");
    HeadlessQueueKey(kF5);
    dirops_testing::DiskScreen::QueueTyped(Shown(n.host));
    s.Run({});
    EXPECT_TRUE(fs::is_directory(s.HostPath("H/" + n.host)));
    EXPECT_NE(FindNode(DirPath(n.host)), nullptr);
  }
  // F6 on each new one, Ctrl-K on each renamed one: only that one goes.
  for (size_t i = 0; i < names.size(); ++i) {
    const auto& n = names[i];
    SCOPED_TRACE(n.what);
    if (FindNode(DirPath(n.host)) != nullptr) {
      s.StartAt("H\\" + Shown(n.host));
      DosChangeDir("C:\\");
      session.startDir = session.entryDir = "C:\\";
      HeadlessQueueKey(kF6);
      s.Run({});
      EXPECT_FALSE(HostExists(s.HostPath("H/" + n.host)));
    }
    s.StartAt("H\\dir" + std::to_string(i));
    DosChangeDir("C:\\");
    session.startDir = session.entryDir = "C:\\";
    HeadlessQueueKey(kCtrlK);
    HeadlessQueueText("yn");
    s.Run({});
    EXPECT_FALSE(HostExists(s.HostPath("H/dir" + std::to_string(i))));
  }
  DecoysAreThere();
  EXPECT_EQ(HostNames(s.HostPath("H")).size(), hostile_names::Decoys().size());
  EXPECT_EQ(CheckLayout(), "");
}

// F4 or R, then Enter on the name as it came: nothing is renamed, whatever
// the name holds.
TEST_F(HostileNamesTest, EnterOnAnUnchangedNameRenamesNothing) {
  const std::set<std::string> dirs = HostNames(s.HostPath("H")), files = HostNames(s.HostPath("SRC"));
  for (const auto& n : names) {
    SCOPED_TRACE(n.what);
    HeadlessRecordScreens(true);
    s.StartAt("H\\" + Shown(n.host));
    HeadlessQueueKey(kF4);
    HeadlessQueueKey(kKeyEnter);
    s.Run({});
    s.ListDir("SRC");
    HeadlessQueueKeyAt(kKeyEnter, NowMs() + 500);
    EXPECT_FALSE(TaggedOperation('R', IndexOf(Shown(n.host)), static_cast<int>(FileCount())));
    EXPECT_FALSE(s.Saw("Unable to rename directory")) << s.Seen();
    EXPECT_FALSE(s.Saw("Not renamed")) << s.Seen();
    DosChangeDir("C:\\");
  }
  EXPECT_EQ(HostNames(s.HostPath("H")), dirs);
  EXPECT_EQ(HostNames(s.HostPath("SRC")), files);
}

TEST_F(HostileNamesTest, FileSearchAndTheBrowserGetTheNameAsItIs) {
  const std::string log = s.HostPath("viewed");
  settings.browserCmd = "ls -d % >> " + QuoteForShell(log);
  for (const auto& n : names) {
    SCOPED_TRACE(n.what);
    // The file search finds the file in its directory.
    PlaceCursorAt("C:\\");
    CursorPath();
    session.searchName = Shown(n.host);
    DirNode* found = SearchFileFromCursor();
    ASSERT_NE(found, nullptr);
    const std::string where = PathOfNode(found);
    EXPECT_TRUE(where == "C:\\SRC") << where;
    // The browser gets the host name as one argument.
    fs::remove(log);
    session.workPath = "C:\\SRC";
    ViewFile(Shown(n.host));
    const std::string expected = (n.host[0] == '-' ? "./" : "") + n.host + "\n";
    EXPECT_EQ(ReadHost(log), expected);
  }
}

// A stand-in program that records how it was called: its own name, its
// arguments and its directory, each ended by a NUL byte, into log.
std::string Recorder(const std::string& log) {
  return "#!/bin/sh\nfor a in \"$0\" \"$@\" \"cwd=$(pwd)\"; do printf '%s\\0' \"$a\"; done > " +
         QuoteForShell(log) + "\n";
}

// The fields a recorder wrote, and the log emptied for the next call.
std::vector<std::string> Recorded(const std::string& log) {
  const std::string text = ReadHost(log);
  std::vector<std::string> fields;
  for (size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
    fields.push_back(text.substr(start, end - start));
  fs::remove(log);
  return fields;
}

struct HostileProgramsTest : HostileNamesTest {
  std::string bin, log;
  std::string savedComspec;
  bool hadComspec = false;

  // BROWSER and EDITOR from the settings and COMSPEC are recorders that
  // run nothing else; every file of SRC is a recorder too, for X.
  void SetUp() override {
    HostileNamesTest::SetUp();
    bin = s.base + "/bin";
    log = s.base + "/called";
    fs::create_directories(bin);
    for (const char* program : {"viewer", "editor", "shell"}) {
      std::ofstream(bin + "/" + program) << Recorder(log);
      ::chmod((bin + "/" + program).c_str(), 0755);
    }
    for (const auto& n : names) {
      std::ofstream(s.HostPath("SRC/" + n.host)) << Recorder(log);
      ::chmod(s.HostPath("SRC/" + n.host).c_str(), 0755);
    }
    InstallTreeCommands(kSearchCommands);  // Ctrl-D of the tree
    if (const char* comspec = std::getenv("COMSPEC")) savedComspec = comspec, hadComspec = true;
    ::setenv("ZAV", ("BROWSER:" + bin + "/viewer %;EDITOR:" + bin + "/editor %").c_str(), 1);
    ReadSettings();
  }
  void TearDown() override {
    if (hadComspec) ::setenv("COMSPEC", savedComspec.c_str(), 1); else ::unsetenv("COMSPEC");
    ::unsetenv("ZAV");
    HostileNamesTest::TearDown();
  }
  // The file window's table on SRC, its choice on the hostile name.
  void ChooseInSrc(const std::string& host) {
    s.ListDir("SRC");
    for (int i = 1; i <= static_cast<int>(FileCount()); ++i)
      if (FileAt(i).name == Shown(host)) files.choice = i;
    ASSERT_EQ(FileAt(files.choice).name, Shown(host));
  }
  std::string Cwd(const std::string& relative) const {
    return "cwd=" + fs::canonical(s.HostPath(relative)).string();
  }
};

TEST_F(HostileProgramsTest, ViewEditAndExecuteHandTheNameAsOneArgumentAndRunNothingFromIt) {
  for (const auto& n : names) {
    SCOPED_TRACE(n.what);
    const std::string word = (n.host[0] == '-' ? "./" : "") + n.host;
    ChooseInSrc(n.host);
    ViewHighlightedFile();
    EXPECT_EQ(Recorded(log), (std::vector<std::string>{bin + "/viewer", word, Cwd("SRC")}));
    ChooseInSrc(n.host);
    EditHighlightedFile();
    EXPECT_EQ(Recorded(log), (std::vector<std::string>{bin + "/editor", word, Cwd("SRC")}));
    // X: the file itself runs, with the parameters as the user typed them.
    ChooseInSrc(n.host);
    HeadlessQueueText("one 'two words'");
    HeadlessQueueKey(kKeyEnter);
    HeadlessQueueKey(U'k');  // "Hit any key"
    ExecuteHighlightedFile();
    EXPECT_EQ(Recorded(log), (std::vector<std::string>{"./" + n.host, "one", "two words", Cwd("SRC")}));
  }
}

TEST_F(HostileProgramsTest, CtrlDStartsTheShellInTheNamedDirectoryWithNothingOfTheName) {
  ::setenv("COMSPEC", (bin + "/shell").c_str(), 1);
  for (const auto& n : names) {
    SCOPED_TRACE(n.what);
    s.StartAt("H\\" + Shown(n.host));
    DosChangeDir("C:\\");
    session.startDir = "C:\\";
    s.Run({CtrlKey('D')});
    EXPECT_EQ(Recorded(log), (std::vector<std::string>{bin + "/shell", Cwd("H/" + n.host)}));
    EXPECT_EQ(ControlCellOnScreen(), "");
  }
  // From the file window too.
  ChooseInSrc(names.front().host);
  ShellFromFileWindow();
  EXPECT_EQ(Recorded(log), (std::vector<std::string>{bin + "/shell", Cwd("SRC")}));
}

// F9 with each name that can be typed: the cursor goes to SRC, the one
// directory that holds the file, and the screen shows no control byte.
TEST_F(HostileNamesTest, F9FindsEachTypeableName) {
  InstallTreeCommands(kSearchCommands);
  for (const auto& n : names) {
    if (!n.typeable || n.host.front() == ' ') continue;  // (a field trims blanks)
    SCOPED_TRACE(n.what);
    s.StartAt("DST");
    HeadlessQueueKey(ExtendedKey(kScanF9));
    HeadlessQueueKey(kClear);
    dirops_testing::DiskScreen::QueueTyped(n.host);
    HeadlessQueueKey(kKeyEsc);  // the file window on the match
    s.Run({});
    EXPECT_EQ(PathOfNode(tree.cursorNode), "C:\\SRC") << s.Seen();
  }
  for (const std::string& screen : HeadlessRecordedScreens()) EXPECT_EQ(ControlByteIn(screen), "");
}

}  // namespace
