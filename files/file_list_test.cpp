#include "files/file_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "files/files_testing.h"
#include "screen/text.h"
#include "screen/wide_testing.h"

namespace {

using files_testing::FileScreen;
using files_testing::ListedNames;

// A local time as the host's seconds.
int64_t LocalSeconds(int year, int month, int day, int hour, int minute) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&t));
}

TEST(SplitName, AtTheLastDotWithOneToThreeCharactersAfterIt) {
  struct Case {
    const char* name;
    const char* base;
    const char* extension;
  };
  const Case cases[] = {
      {"README", "README", ""},        {"A.B", "A", "B"},
      {".bashrc", ".bashrc", ""},      {"Makefile", "Makefile", ""},
      {"archive.tar.gz", "archive.tar", "gz"},
      {"notes.text", "notes.text", ""}, {"trailing.", "trailing.", ""},
      {"..x", ".", "x"},               {"über.tèx", "über", "tèx"},
  };
  for (const Case& c : cases) {
    std::string_view base, extension;
    SplitName(c.name, base, extension);
    EXPECT_EQ(base, c.base) << c.name;
    EXPECT_EQ(extension, c.extension) << c.name;
  }
}

struct LineTest : ::testing::Test {
  void SetUp() override {
    UseHeadlessScreen(25, 80);
    session.datePicture = "mm/dd/yy";
    session.timePicture = "hh:mm";
  }
  FileEntry Entry(const std::string& name, uint64_t size, uint8_t attr = kAttrArchive) {
    return MakeFileEntry(name, attr, LocalSeconds(2023, 7, 9, 14, 5), size);
  }
};

TEST_F(LineTest, FieldsStandAtTheirColumns) {
  struct Case {
    std::string name;
    uint64_t size;
    uint8_t attr;
    const char* line;  // 42 columns
  };
  const Case cases[] = {
      {"README", 1234, kAttrArchive, " README           1234 07/09/23 14:05 A..."},
      {"A.B", 0, kAttrArchive | kAttrReadOnly, " A        B          0 07/09/23 14:05 A..R"},
      {".bashrc", 5, kAttrArchive | kAttrHidden, " .bashrc             5 07/09/23 14:05 A.H."},
      {"averylongname.c", 7, kAttrArchive, " averylo~ c          7 07/09/23 14:05 A..."},
      {"ten", 1234567890, kAttrSystem, " ten         123456789007/09/23 14:05 .S.."},
      {"twelve", 123456789012ull, kAttrArchive, " twelve        117737M 07/09/23 14:05 A..."},
      {"tera", 99999999999999999ull, kAttrArchive, " tera        93132257G 07/09/23 14:05 A..."},
  };
  for (const Case& c : cases) {
    const std::string line = FormatFileLine(Entry(c.name, c.size, c.attr), 1, 0);
    EXPECT_EQ(line, c.line) << c.name;
    EXPECT_EQ(TextLength(line), 42u) << c.name;
  }
}

// Names of every width in the name and extension columns: cut in columns,
// a wide character at a field's edge never halved ("~" takes the freed
// column), the size and the rest in their columns.
TEST_F(LineTest, NamesOfEveryWidthKeepTheColumns) {
  const wide_testing::Utf8Widths utf8;
  const struct {
    std::string name;
    std::string base;  // as shown, and the blanks that fill its 8 columns
    size_t baseFill;
    std::string extension;
    size_t extensionFill;
  } cases[] = {
      {wide_testing::kCjk, "日本語", 2, "", 3},
      {wide_testing::kEmoji, "emoji😀", 1, "", 3},
      {"e\u0301te.e\u0301", "e\u0301te", 5, "e\u0301", 2},
      {wide_testing::kJoined, "a\u200Db", 6, "", 3},
      {"一二三四", "一二三四", 0, "", 3},     // fills the field
      {"一二三四五", "一二三~", 1, "", 3},  // 四 would be halved
      {"x一二三四", "x一二三~", 0, "", 3},
      {"a.日", "a", 7, "日", 1},
      {"a.日本", "a.日本", 2, "", 3},  // four columns are no extension
  };
  for (const auto& c : cases) {
    const std::string line = FormatFileLine(Entry(c.name, 1), 1, 0);
    EXPECT_EQ(line, " " + c.base + std::string(c.baseFill, ' ') + " " + c.extension +
                        std::string(c.extensionFill, ' ') + "        1 07/09/23 14:05 A...")
        << c.name;
    EXPECT_EQ(TextWidth(line), 42u) << c.name;
  }
}

TEST_F(LineTest, TagZoomWiderScreenAndTwelveHourClock) {
  FileEntry tagged = Entry("notes.txt", 10, kAttrArchive | kAttrReadOnly | kAttrHidden);
  tagged.tagged = true;
  EXPECT_EQ(FormatFileLine(tagged, 1, 0), "√notes    txt       10 07/09/23 14:05 A.HR");
  // Zoomed: no attribute letters, the line ends after the time and a blank.
  EXPECT_EQ(FormatFileLine(tagged, 2, 0), "√notes    txt       10 07/09/23 14:05 ");
  // 100 columns: the name field takes the ten extra columns.
  UseHeadlessScreen(25, 100);
  EXPECT_EQ(ExtraNameColumns(1), 10);
  EXPECT_EQ(ExtraNameColumns(2), 10);
  const std::string wide = FormatFileLine(Entry("averylongname.c", 7), 1, ExtraNameColumns(1));
  EXPECT_EQ(wide, " averylongname      c          7 07/09/23 14:05 A...");
  session.timePicture = "hh:mmt";
  EXPECT_EQ(FormatFileLine(Entry("x", 1), 1, 0), " x                   1 07/09/23 02:05pA...");
}

TEST(FileSort, KeysOnHostNames) {
  const int64_t day1 = LocalSeconds(2024, 1, 2, 9, 0), day2 = LocalSeconds(2024, 1, 3, 8, 0);
  const auto table = [&] {
    return std::vector<FileEntry>{
        MakeFileEntry("b.txt", 0, day2, 30),      MakeFileEntry(".profile", 0, day1, 10),
        MakeFileEntry("a.tar.gz", 0, day2, 20),   MakeFileEntry("Makefile", 0, day1, 40),
        MakeFileEntry("a.txt", 0, LocalSeconds(1970, 1, 1, 12, 0), 5),
        MakeFileEntry("c", 0, LocalSeconds(2150, 6, 1, 0, 0), 1),
    };
  };
  struct Case {
    const char* keys;
    const char* order;
  };
  const Case cases[] = {
      {"", "Makefile a.txt c b.txt .profile a.tar.gz"},  // as XY: directory order comes from reading
      {"EN", ".profile Makefile c a.tar.gz a.txt b.txt"},
      {"N", ".profile Makefile a.txt a.tar.gz b.txt c"},
      {"D", "a.txt Makefile .profile b.txt a.tar.gz c"},
      {"S", "c a.txt .profile a.tar.gz b.txt Makefile"},
      {"XY", "Makefile a.txt c b.txt .profile a.tar.gz"},
  };
  for (const Case& c : cases) {
    files.table = table();
    settings.sortOrder = c.keys;
    SortFiles(1, static_cast<int>(files.table.size()));
    EXPECT_EQ(ListedNames(), c.order) << "keys " << c.keys;
  }
  EXPECT_FALSE(FileLess(files.table[0], files.table[1], "XY"));
  settings.sortOrder.clear();
  files.table.clear();
}

// The sort as it was written first: Hoare's partitioning over the entries
// themselves.  The order of equal entries follows from it, so the sort
// must give exactly its order.
void ReferenceSort(std::vector<FileEntry>& t, int lo, int hi, std::string_view keys) {
  const FileEntry pivot = t[static_cast<size_t>((lo + hi) / 2)];
  int i = lo, j = hi;
  do {
    while (FileLess(t[static_cast<size_t>(i)], pivot, keys)) ++i;
    while (FileLess(pivot, t[static_cast<size_t>(j)], keys)) --j;
    if (i <= j) {
      std::swap(t[static_cast<size_t>(i)], t[static_cast<size_t>(j)]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) ReferenceSort(t, lo, j, keys);
  if (i < hi) ReferenceSort(t, i, hi, keys);
}

// Many ties (few names, extensions, days, sizes), names sharing long starts
// and differing only after 8 bytes, long and short parts, bytes above 7Fh.
TEST(FileSort, SameOrderAsTheEntriesThemselvesWouldGet) {
  const char* bases[] = {"a", "ab", "abcdefgh", "abcdefghi", "abcdefgh2", "B", "é", "\xff", "zz",
                         "abcdefghijklmnopq", "abcdefghijklmnopr", ".hidden"};
  const char* extensions[] = {"", ".c", ".C", ".txt", ".tar.gz", ".é"};
  std::srand(7);
  std::vector<FileEntry> table;
  for (int i = 0; i < 3000; ++i) {
    std::string name = bases[std::rand() % 12];
    name += extensions[std::rand() % 6];
    const int64_t when = 1700000000 + (std::rand() % 5) * 86400 + (std::rand() % 3) * 61;
    table.push_back(MakeFileEntry(name, 0, when, static_cast<uint64_t>(std::rand() % 4)));
    table.back().size += static_cast<uint64_t>(i) << 40;  // each entry known by its size's top
  }
  for (const char* keys : {"N", "E", "D", "T", "S", "EN", "DT", "NE", "TNS", "XN", "DSEN"}) {
    std::vector<FileEntry> expected = table;
    ReferenceSort(expected, 0, static_cast<int>(expected.size()) - 1, keys);
    files.table = table;
    settings.sortOrder = keys;
    SortFiles(1, static_cast<int>(files.table.size()));
    ASSERT_EQ(files.table.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(files.table[i].size, expected[i].size) << "keys " << keys << " at " << i;
      ASSERT_EQ(files.table[i].name, expected[i].name);
    }
    // A part of the table: the rest stays where it was.
    files.table = table;
    SortFiles(101, 2000);
    expected = table;
    ReferenceSort(expected, 100, 1999, keys);
    for (size_t i = 0; i < expected.size(); ++i)
      ASSERT_EQ(files.table[i].size, expected[i].size) << "keys " << keys << " at " << i;
  }
  settings.sortOrder.clear();
  files.table.clear();
}

TEST(FileTags, TotalsInWholeClustersReverseAndClear) {
  files.clusterSize = 2048;
  EXPECT_EQ(AllocatedK(0), 0u);
  EXPECT_EQ(AllocatedK(100), 2u);
  EXPECT_EQ(AllocatedK(3000), 4u);
  EXPECT_EQ(AllocatedK(5000000000ull), 4882814u);
  files.table.clear();
  for (uint64_t size : {100ull, 3000ull, 1ull, 2048ull, 5000000000ull})
    files.table.push_back(MakeFileEntry("f" + std::to_string(size), kAttrArchive, 0, size));
  ToggleTag(1);
  ToggleTag(2);
  EXPECT_EQ(files.tagCount, 2u);
  EXPECT_EQ(files.tagBytes, 3100u);
  EXPECT_EQ(files.tagKBytes, 6u);
  ReverseTags(5);
  EXPECT_EQ(files.tagCount, 3u);
  EXPECT_EQ(files.tagBytes, 5000002049u);
  EXPECT_EQ(files.tagKBytes, 2u + 2u + 4882814u);
  EXPECT_FALSE(FileAt(1).tagged);
  ClearTags(5);
  EXPECT_EQ(files.tagCount + files.tagBytes + files.tagKBytes, 0u);
  EXPECT_FALSE(FileAt(5).tagged);
  ResetFileState();
}

TEST(FileListRead, EveryFileIsListedAndNewDirectoriesJoinTheTree) {
  FileScreen s({"SRC"});
  for (int i = 0; i < 600; ++i) s.MakeFile("SRC/file" + std::to_string(i) + ".txt", "x");
  s.MakeFile("SRC/.hidden");
  s.MakeDirs({"SRC/DOCS/API/V1", "SRC/notes.txt.d"});
  s.StartAt("SRC");
  view.selectFilter = "*.TXT";
  FileListTotals totals = ReadFileList(session.workPath);
  EXPECT_EQ(totals.count, 600u);
  EXPECT_EQ(totals.totalK, 600u * 4);
  EXPECT_EQ(FindNode("C:\\SRC\\DOCS"), nullptr);  // its name does not match
  view.selectFilter = "*.*";
  totals = ReadFileList(session.workPath);
  EXPECT_EQ(totals.count, 601u);
  ASSERT_NE(FindNode("C:\\SRC\\DOCS"), nullptr);
  EXPECT_NE(FindNode("C:\\SRC\\DOCS\\API\\V1"), nullptr) << "a new directory comes with its subtree";
  EXPECT_NE(FindNode("C:\\SRC\\notes.txt.d"), nullptr);
  EXPECT_FALSE(tree.treeSaved);
  EXPECT_NE(ScreenText().find("DOCS"), std::string::npos) << ScreenText();
  // A missing directory lists nothing.
  EXPECT_EQ(ReadFileList("C:\\NONE").count, 0u);
}

// A directory on the skip list (".git" unless ZAV_SKIP says otherwise)
// stays a leaf: its subdirectories are listed, never added to the tree.
TEST(FileListRead, ASkippedDirectoryKeepsItsSubdirectoriesOutOfTheTree) {
  FileScreen s({"SRC/.git/objects"});
  s.StartAt("SRC\\.git");
  ASSERT_EQ(tree.cursorNode->firstChild, nullptr);
  EXPECT_EQ(ReadFileList(session.workPath).count, 0u);
  EXPECT_EQ(tree.cursorNode->firstChild, nullptr);
  EXPECT_EQ(FindNode("C:\\SRC\\.git\\objects"), nullptr);
}

std::vector<std::string> SortedPaths() {
  std::vector<std::string> paths;
  for (const DirNode* n = tree.treeRoot; n; n = n->next) paths.push_back(PathOfNode(n));
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::vector<std::string> ChildNamesOf(const DirNode* node) {
  std::vector<std::string> names;
  for (const DirNode* c = node->firstChild; c; c = c->nextSibling) names.emplace_back(NodeName(c));
  return names;
}

// The subdirectories of dir, as the file window's listing gives them.
std::vector<std::string> ListedDirs(const std::string& dir) {
  std::vector<std::string> names;
  SearchRec rec;
  for (int err = DosFindFirst(dir + "\\*.*", kAttrDirectory, rec); err == kDosOk; err = DosFindNext(rec)) {
    const FoundEntry& found = rec.found[rec.next - 1];
    if ((found.attr & kAttrDirectory) && found.name != "." && found.name != "..") names.push_back(found.name);
  }
  DosFindClose(rec);
  return names;
}

// Hundreds of subdirectories new to the tree at once, some moved in with
// subdirectories of their own, in a directory the tree holds (beside
// children it knows) or in one it does not hold yet: the new ones follow
// the known ones in the listing's order, each with its subtree, and the
// lines below are renumbered.
TEST(FileListRead, ManyNewSubdirectoriesJoinTheTreeAtOnce) {
  constexpr int kNew = 500;
  for (const char* dir : {"SRC", "SRC/FRESH"}) {
    SCOPED_TRACE(dir);
    FileScreen s({"SRC/known1/in", "SRC/known2", "ZZ/below"});
    const std::vector<std::string> known = ChildNamesOf(FindNode("C:\\SRC"));
    std::vector<std::string> made;
    for (int i = 0; i < kNew; ++i) made.push_back(std::string(dir) + "/new" + std::to_string(i));
    made.push_back(std::string(dir) + "/new7/sub/deeper");
    made.push_back(std::string(dir) + "/new499/sub");
    s.MakeDirs(made);
    s.MakeFile(std::string(dir) + "/file.txt", "x");
    const std::string dosDir = dir == std::string("SRC") ? "C:\\SRC" : "C:\\SRC\\FRESH";
    tree.cursorNode = FindNode("C:\\ZZ\\below");

    EXPECT_EQ(ReadFileList(dosDir).count, 1u);
    EXPECT_EQ(CheckLayout(), "");
    std::vector<std::string> expected = dosDir == "C:\\SRC" ? known : std::vector<std::string>{};
    for (const std::string& name : ListedDirs(dosDir))
      if (name.rfind("new", 0) == 0) expected.push_back(name);
    ASSERT_NE(FindNode(dosDir), nullptr);
    EXPECT_EQ(ChildNamesOf(FindNode(dosDir)), expected);
    EXPECT_NE(FindNode(dosDir + "\\new7\\sub\\deeper"), nullptr);
    EXPECT_NE(FindNode(dosDir + "\\new499\\sub"), nullptr);
    EXPECT_EQ(PathOfNode(tree.cursorNode), "C:\\ZZ\\below");
    EXPECT_FALSE(tree.treeSaved);
    const std::vector<std::string> grown = SortedPaths();
    ASSERT_TRUE(BuildTree(false));
    EXPECT_EQ(grown, SortedPaths()) << "the same directories as a scan";
  }
}

// Memory runs out among the new subdirectories: the first ones in the
// listing's order are in, the rest stay out, and the tree holds together.
TEST(FileListRead, NewSubdirectoriesStopWhereMemoryEnds) {
  FileScreen s({"SRC/known", "ZZ/below"});
  std::vector<std::string> made;
  for (int i = 0; i < 100; ++i) made.push_back("SRC/new" + std::to_string(i));
  s.MakeDirs(made);
  constexpr int kRoom = 10;
  SetNodeLimit(tree.nodeCount + kRoom);
  ReadFileList("C:\\SRC");
  SetNodeLimit(0);
  EXPECT_EQ(CheckLayout(), "");
  std::vector<std::string> expected{"known"};
  const std::vector<std::string> listed = ListedDirs("C:\\SRC");
  for (const std::string& name : listed)
    if (name != "known" && expected.size() <= kRoom) expected.push_back(name);
  EXPECT_EQ(ChildNamesOf(FindNode("C:\\SRC")), expected);
}

TEST(FileListRead, FilterEditedEmptyBecomesTheDefaultAndShows) {
  FileScreen s({"SRC"});
  HeadlessQueueKey(CtrlKey('Y'));  // clears the field
  HeadlessQueueKey(kKeyEnter);
  EditSelectFilter();
  EXPECT_EQ(view.selectFilter, "*.*");
  HeadlessQueueKey(CtrlKey('Y'));
  HeadlessQueueText("*.c");
  HeadlessQueueKey(kKeyEnter);
  EditSelectFilter();
  EXPECT_EQ(view.selectFilter, "*.c");
  EXPECT_NE(ScreenText().find("Filter: *.c"), std::string::npos);
}

TEST(TrackPreview, SplitNamesOrNoFiles) {
  FileScreen s({"SRC", "EMPTY"});
  s.MakeFile("SRC/archive.tar.gz", "abc");
  s.StartAt("SRC");
  PreviewFiles();
  const int col = FileWindowLeft() + 1;
  EXPECT_EQ(ReadScreen(20, 4, col), " archive~ gz        ");
  s.StartAt("EMPTY");
  PreviewFiles();
  EXPECT_NE(ScreenText().find("!!  No  files  !!"), std::string::npos);
}

}  // namespace
