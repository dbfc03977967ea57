#include "files/file_window.h"

#include <gtest/gtest.h>

#include "files/files_testing.h"
#include "screen/wide_testing.h"

namespace {

using files_testing::FileScreen;
using files_testing::HostExists;

struct FileWindowTest : ::testing::Test {
  FileScreen s{{"SRC", "DST"}};

  // Opens the window on SRC over keys, closed by an Esc an hour later.
  void Run(const std::vector<KeyWord>& keys, bool single = false, std::string_view name = "") {
    s.StartAt("SRC");
    for (KeyWord k : keys) HeadlessQueueKey(k);
    HeadlessQueueKeyAt(kKeyEsc, NowMs() + FileScreen::kLater);
    FileWindow(name, single);
  }
};

TEST_F(FileWindowTest, OneFileTitleTagCounterAndZoom) {
  s.MakeFile("SRC/only.txt", std::string(5000, 'x'));
  Run({U' ', ExtendedKey(kScanF10)});
  EXPECT_TRUE(s.Saw(" One file  8 K ")) << s.Seen();
  EXPECT_TRUE(s.Saw("[ Tagged:     0 K ]"));
  EXPECT_TRUE(s.Saw("[ Tagged:     8 K ]"));
  EXPECT_TRUE(s.Saw("C:\\SRC\\only.txt"));  // the path row names the file
  // Zoomed: the window spans the screen, the counter from column 3.
  EXPECT_EQ(files.fileColumns, 2);
  bool zoomedSeen = false;
  for (const std::string& screen : HeadlessRecordedScreens())
    zoomedSeen = zoomedSeen || screen.find("\n╘═[ Tagged:     8 K ]") != std::string::npos;
  EXPECT_TRUE(zoomedSeen) << s.Seen();
  EXPECT_TRUE(files.table.empty());  // the table goes with the window
}

// The path row keeps the end of a path too long for it; the wide character
// it would halve at the front goes, and "~" takes its place.
TEST_F(FileWindowTest, ThePathRowCutsAWideCharacterWhole) {
  const wide_testing::Utf8Widths utf8;
  std::string name;
  for (int i = 0; i < 39; ++i) name += "日";
  s.MakeFile("SRC/" + name, "x");
  Run({});
  EXPECT_TRUE(s.Saw("\n ~" + name.substr(3) + "\n")) << s.Seen();
}

// The bar shows the labelled commands, each key in the key colour, a
// letter inside its word ("eXecute") and the others before it.
TEST_F(FileWindowTest, TheKeyBarShowsTheLabelledCommands) {
  const Kept bar(view.keyBar, &kFileWindowBar);
  DrawKeyBar();
  EXPECT_EQ(ReadScreen(80, 25, 1),
            "  F1 Help ^D Dos ◄┘ LIST Sort Edit Copy Delete eXecute Move Rename Attributes   ");
  ASSERT_NE(colors[kColorKeyName], colors[kColorKeyBar]);
  const struct {
    int col;
    uint8_t attr;
  } cells[] = {{3, colors[kColorKeyName]},  {6, colors[kColorKeyBar]},  // F1, its word
               {26, colors[kColorKeyName]}, {27, colors[kColorKeyBar]},  // S of Sort
               {48, colors[kColorKeyBar]},  {49, colors[kColorKeyName]},  // e, X of eXecute
               {50, colors[kColorKeyBar]}};
  for (const auto& cell : cells) EXPECT_EQ(CellAt(25, cell.col).attr, cell.attr) << cell.col;
}

// A click puts the bar on the file under it in every layout: one column,
// zoomed to two, and both on a wide terminal (the window then starts
// further right and its columns are wider).  Twenty files f01..f20; the
// list's first row is screen row 4, sixteen rows a column.
TEST_F(FileWindowTest, AClickPutsTheBarOnTheFileInEveryLayout) {
  for (int i = 1; i <= 20; ++i) s.MakeFile("SRC/f" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  struct Case {
    int cols;
    bool zoomed;
    int row, col, choice;
    const char* why;
  };
  const Case cases[] = {
      {80, false, 6, 40, 3, "one column from column 37"},
      {80, false, 3, 40, 1, "its top frame"},
      {80, false, 6, 30, 1, "the tree beside it"},
      {80, true, 5, 45, 18, "zoomed: the second column from column 41"},
      {80, true, 5, 40, 2, "zoomed: the first column's last cell"},
      {120, false, 8, 58, 5, "wide: one column from column 57"},
      {120, true, 4, 61, 17, "wide and zoomed: the second column from column 61"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (screenCols != c.cols) HeadlessResize(25, c.cols);  // the window follows it
    files.fileColumns = 1;
    if (c.zoomed) HeadlessQueueKey(ExtendedKey(kScanF10));
    HeadlessQueueMouse(MouseAction::kClick, c.row, c.col);
    Run({});
    EXPECT_EQ(files.choice, c.choice);
  }
  files.fileColumns = 1;
}

// A double click is Enter on the file (it is viewed); a click on a word of
// the window's bar runs that command.
TEST_F(FileWindowTest, ADoubleClickViewsTheFileAndABarWordRunsItsCommand) {
  s.MakeFile("SRC/a.txt");
  s.MakeFile("SRC/b.txt");
  settings.browserCmd = "echo view % > ../out";
  HeadlessQueueMouse(MouseAction::kDoubleClick, 5, 40);
  Run({});
  EXPECT_EQ(files_testing::ReadHost(s.HostPath("out")), "view b.txt\n");
  HeadlessQueueMouse(MouseAction::kClick, 25, 27);  // the "o" of "Sort"
  HeadlessQueueKey(kKeyEsc);                        // out of the sort keys' box
  Run({});
  EXPECT_TRUE(s.Saw(" Sort by  ")) << s.Seen();
}

TEST_F(FileWindowTest, SpaceOnTheLastFileTagsItAndStays) {
  s.MakeFile("SRC/a", "1");
  s.MakeFile("SRC/b", "2");
  HeadlessQueueKey(ExtendedKey(kScanEnd));
  HeadlessQueueKey(U' ');
  HeadlessQueueKey(U' ');  // again on b: untags it
  HeadlessQueueKey(U' ');
  Run({});
  EXPECT_TRUE(s.Saw("[ Tagged:     4 K ]"));
  EXPECT_EQ(files.choice, 2);
}

TEST_F(FileWindowTest, SortKeysEscapedOrClearedAndReverseTags) {
  s.MakeFile("SRC/b.c", "1");
  s.MakeFile("SRC/a.h", "2");
  s.MakeFile("SRC/c.a", "3");
  settings.sortOrder = "E";
  // S then Esc: nothing changes; Alt-R tags all three.
  Run({U'S', kKeyEsc, AltKey('R')});
  EXPECT_TRUE(s.Saw(" Sort by  ")) << s.Seen();
  EXPECT_EQ(settings.sortOrder, "E");
  EXPECT_TRUE(s.Saw("[ Tagged:    12 K ]"));
  // New keys typed replace the old ones; lower case counts.
  Run({U's', U'n', kKeyEnter});
  EXPECT_EQ(settings.sortOrder, "N");
}

TEST_F(FileWindowTest, KeysWithoutCommandsDoNothingTabAndAltXClose) {
  s.MakeFile("SRC/a");
  Run({U'Q', U'Z', CtrlKey('B'), kKeyTab});
  EXPECT_EQ(ReadKeyWord(), kKeyEsc);  // Tab closed the window; the Esc is unread
  Run({AltKey('X')});
  ASSERT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyWord(), AltKey('X'));  // for the tree, which ends the program
  EXPECT_EQ(ReadKeyWord(), kKeyEsc);
}

TEST_F(FileWindowTest, EmptyListOffersTheFilter) {
  s.MakeFile("SRC/a.txt", "text");
  view.selectFilter = "*.BAK";
  // The message, then the filter input: "*.*" shows the file.
  HeadlessQueueKeyAt(CtrlKey('Y'), NowMs() + 2000);
  HeadlessQueueText("*.*");
  HeadlessQueueKey(kKeyEnter);
  Run({});
  EXPECT_TRUE(s.Saw("No files in this directory")) << s.Seen();
  EXPECT_TRUE(s.Saw(" One file  4 K "));
  // Unchanged, the window closes at once.
  view.selectFilter = "*.BAK";
  HeadlessRecordScreens(false);
  HeadlessRecordScreens(true);
  HeadlessQueueKeyAt(kKeyEnter, NowMs() + 2000);
  Run({});
  EXPECT_FALSE(s.Saw(" One file "));
  EXPECT_EQ(ReadKeyWord(), kKeyEsc);  // the window closed by itself
}

TEST_F(FileWindowTest, SingleCommandClosesAfterTheRename) {
  s.MakeFile("SRC/old");
  s.MakeFile("SRC/other");
  HeadlessQueueKey(U'R');
  // Keys typed ahead of the first file are dropped: the name comes later.
  HeadlessQueueKeyAt(U'n', NowMs() + 500);
  HeadlessQueueText("ew");
  HeadlessQueueKey(kKeyEnter);
  s.StartAt("SRC");
  FileWindow("", true);
  EXPECT_TRUE(HostExists(s.HostPath("SRC/new")));
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(FileWindowTest, TheNamedFileIsHighlighted) {
  for (int i = 100; i < 500; ++i) s.MakeFile("SRC/f" + std::to_string(i));
  Run({}, false, "f399");
  EXPECT_EQ(files.choice, 300);
  EXPECT_TRUE(s.Saw("C:\\SRC\\f399"));
}

TEST_F(FileWindowTest, F8OpensTheWindowAndTrackModeEnterToo) {
  s.MakeFile("SRC/a.txt", "text");
  s.StartAt("SRC");
  // F8 from the tree, Esc out of the window, then Esc out of the tree.
  s.Run({ExtendedKey(kScanF8), kKeyEsc});
  EXPECT_TRUE(s.Saw(" One file  4 K ")) << s.Seen();
  HeadlessRecordScreens(false);
  HeadlessRecordScreens(true);
  // Ctrl-T: the preview follows the cursor; Enter opens the window; Esc
  // leaves the window, Esc the track mode, Esc the tree.
  s.StartAt("DST");
  HeadlessQueueKey(CtrlKey('T'));
  HeadlessQueueKey(ExtendedKey(kScanDown));
  HeadlessQueueKey(kKeyEnter);
  HeadlessQueueKey(kKeyEsc);
  HeadlessQueueKey(kKeyEsc);
  s.Run({});
  EXPECT_TRUE(s.Saw("!!  No  files  !!")) << s.Seen();
  EXPECT_TRUE(s.Saw(" a        txt")) << s.Seen();
  EXPECT_TRUE(s.Saw(" One file  4 K "));
  EXPECT_FALSE(files.trackActive);
  EXPECT_EQ(view.viewWidth, 80);
}

}  // namespace

namespace {

// Closed, the window leaves the tree as it found it: its key bar drawn, and
// a Ctrl-L that only a file search reads changes nothing for the next jump.
TEST_F(FileWindowTest, TheTreeComesBackAsItWas) {
  s.MakeFile("SRC/a");
  s.StartAt("SRC");
  DrawStatus();
  const std::string bar = ReadScreen(80, screenRows, 1);
  EXPECT_EQ(bar.substr(0, 8), " F1 Help");
  Run({CtrlKey('L')});
  EXPECT_EQ(ReadScreen(80, screenRows, 1), bar);
  EXPECT_FALSE(view.repeatSearch);
  EXPECT_EQ(view.keyBar, &kBrowseBar);
}

}  // namespace
