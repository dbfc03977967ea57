/*
 * Checks name matching, directory searches and subdirectory listings against real files. The
 * fixture-based tests build a small tree below a drive's root, ask for it through DOS paths, and
 * compare names, attributes, sizes and error codes with what the host holds. SearchAll runs one
 * search from its first match to its close and returns a list, so order is tested together with
 * content. Two table tests call the wildcard matcher and the name mapping directly and need no
 * drive. Tests with a mount map drive C again once the mount is made, because the root's volume is
 * what other volumes are told apart from.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <utility>

#include "host/dos.h"
#include "host/dos_host.h"
#include "host/dos_test_drive.h"

namespace {

// Every entry a search delivers, in order, as name and attribute.
std::vector<std::pair<std::string, int>> SearchAll(const std::string& pattern, uint8_t mask,
                                                   int* firstError = nullptr) {
  std::vector<std::pair<std::string, int>> found;
  SearchRec rec;
  int err = DosFindFirst(pattern, mask, rec);
  // Handed out here because err is overwritten by each DosFindNext and has become kDosNoMoreFiles
  // by the end of a complete search.
  if (firstError != nullptr) *firstError = err;
  while (err == kDosOk) {
    found.emplace_back(rec.name, rec.attr);
    err = DosFindNext(rec);
  }
  // An empty search and an exhausted one both end with this code. A missing directory or drive
  // fails the check, so tests that expect such errors call DosFindFirst themselves.
  EXPECT_EQ(err, kDosNoMoreFiles) << pattern;
  DosFindClose(rec);
  return found;
}

// Drops the attributes where a test is about names; order and duplicates still count in the
// comparison.
std::vector<std::string> NamesOf(const std::vector<std::pair<std::string, int>>& found) {
  std::vector<std::string> names;
  for (const auto& entry : found) names.push_back(entry.first);
  return names;
}

using Names = std::vector<std::string>;

// ---- Wildcards ---------------------------------------------------------------

TEST(WildcardMatchTest, Table) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // Patterns and names differ in case to show folding beyond ASCII. "*X" against "xxxx" needs the
  // star to try again further right: taking the first x for the X would leave "xxx" unmatched.
  // Some literals are split after a hex escape because the next letter, such as B or E, is a hex
  // digit itself and would be swallowed by the escape.
  const Case cases[] = {
      {"*.*", "abc", true},  // also names without a dot
      {"*.*", "a.b.c", true},
      {"*.*", ".profile", true},
      {"*", "x.y", true},
      {"*.TXT", "a.txt", true},
      {"*.TXT", "b.tar.txt", true},
      {"*.TXT", "a.txt.bak", false},
      {"*.TXT", "txt", false},
      {"A?C", "abc", true},
      {"A?C", "ac", false},
      {"A?C", "abbc", false},
      {"?", "\xc3\xa4", true},        // one character, not one byte
      {"??", "\xc3\xa4", false},
      {"?", "\xe6\x97\xa5", true},    // a three-byte character
      {"?", "\xff", true},            // a stray byte counts as one character
      {"ABC.*", "abc", true},          // an empty extension
      {"ABC.*", "abc.d", true},
      {"ABC.*", "abcd", false},
      {"*.", "readme", true},          // names without an extension
      {"*.", "read.me", false},
      {"README.", "readme", true},
      {"A*B*C", "aXbYc", true},
      {"A*B*C", "aXbY", false},
      {"*X", "xxxx", true},
      {"*AB", "aab", true},
      {"", "", true},
      {"", "a", false},
      {"a", "", false},
      {"[A]", "[a]", true},            // no character classes
      {"\xc3\x84" "B*", "\xc3\xa4" "bc", true},                  // Latin-1: Ä, ä
      {"\xc3\x9f", "SS", false},                                 // ß stays one letter
      {"\xc4\x8c" "E\xc5\xa0*", "\xc4\x8d" "e\xc5\xa1" "tina", true},  // Latin Ext-A: Č Š
      {"\xd0\x96\xd0\xa3\xd0\x9a", "\xd0\xb6\xd1\x83\xd0\xba", true},  // Cyrillic ЖУК
      {"\xd0\x81*", "\xd1\x91lka", true},                        // Ё, ё
      {"\xce\xa3", "\xcf\x82", true},                            // Σ, final ς
      {"\xce\x8a", "\xce\xaf", true},                            // Ί, ί
      {"\xc3\xbf", "\xc5\xb8", true},                            // ÿ, Ÿ
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
  }
}

// ---- Search order, dots and masks ------------------------------------------------

class FindTest : public DosDriveTest {};

// Compares names exactly, case included. An absent name gives -1, so a comparison with an expected
// attribute fails instead of reading a missing entry.
int FindSubdirAttr(const std::vector<FoundEntry>& dirs, std::string_view name) {
  for (const FoundEntry& dir : dirs)
    if (dir.name == name) return dir.attr;
  return -1;
}

TEST_F(FindTest, UpperCaseOrderWithByteOrderTies) {
  // Created out of order, so that the sorted result cannot come from the order of creation. Names
  // compare in upper case first, which puts "B_" after "b" as the longer name. Names equal in
  // upper case fall back to their bytes: "A" (0x41) before "a" (0x61), and the capital umlaut (C3
  // 84) before the small one (C3 A4).
  for (const char* name : {"b", "A", "a", "B_", "Z", "\xc3\xa4", "\xc3\x84", "1", "B"}) MakeFile(name);
  EXPECT_EQ(NamesOf(SearchAll("C:\\*.*", 0x3F)),
            (Names{"1", "A", "a", "B", "b", "B_", "Z", "\xc3\x84", "\xc3\xa4"}));
  // A directory holding files alone gives an empty list and still succeeds.
  std::vector<FoundEntry> none;
  ASSERT_EQ(DosListSubdirs("C:\\", none), kDosOk);
  EXPECT_TRUE(none.empty());
}

TEST_F(FindTest, DotEntriesComeFirstButNotAtARoot) {
  MakeDirs({"SUB/inner"});
  // A hyphen (0x2D) sorts before a dot (0x2E), so plain sorting would put this name ahead of "."
  // and "..". Their place at the front has to be a rule of its own.
  MakeFile("SUB/-first");
  auto found = SearchAll("C:\\SUB\\*.*", 0x3F);
  ASSERT_EQ(NamesOf(found), (Names{".", "..", "-first", "inner"}));
  EXPECT_EQ(found[0].second, kAttrDirectory);
  EXPECT_EQ(found[1].second, kAttrDirectory);
  EXPECT_EQ(NamesOf(SearchAll("C:\\SUB\\*.*", 0x00)), (Names{"-first"}));  // dots are dirs
  // The dot entries must match the pattern like other names: the mask admits directories, but
  // "IN*" leaves them out.
  EXPECT_EQ(NamesOf(SearchAll("C:\\SUB\\IN*", 0x10)), (Names{"inner"}));
  EXPECT_EQ(NamesOf(SearchAll("C:\\*.*", 0x3F)), (Names{"SUB"}));
}

TEST_F(FindTest, MaskFollowsDos) {
  MakeFile("plain");
  MakeFile(".hidden");
  MakeDirs({"sub", ".hdir"});
  ASSERT_EQ(mkfifo(Host("fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("plain", Host("link").c_str()), 0);
  struct Case {
    uint8_t mask;
    Names names;
  };
  // A mask adds kinds of entry to the ordinary files and does not select among them, so "plain" is
  // in each row. An entry needs all its special bits admitted: ".hdir" appears neither with the
  // hidden bit alone nor with the directory bit alone. Read-only and archive change nothing, and
  // links and fifos come with the system bit.
  const Case cases[] = {
      {0x00, {"plain"}},
      {kAttrReadOnly | kAttrArchive, {"plain"}},
      {kAttrHidden, {".hidden", "plain"}},
      {kAttrDirectory, {"plain", "sub"}},
      {kAttrSystem, {"fifo", "link", "plain"}},
      {kAttrHidden | kAttrDirectory, {".hdir", ".hidden", "plain", "sub"}},
      {0x3F, {".hdir", ".hidden", "fifo", "link", "plain", "sub"}},
  };
  for (const Case& c : cases) {
    // The cast makes a failure print the mask as a number, since a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(NamesOf(SearchAll("C:\\*.*", c.mask)), c.names) << int(c.mask);
  }
  int err = 0;
  // The volume bit works differently from the others: "plain", delivered with mask 0, is not
  // delivered here.
  EXPECT_TRUE(SearchAll("C:\\*.*", kAttrVolume, &err).empty());  // no volume labels
  EXPECT_EQ(err, kDosNoMoreFiles);
}

TEST_F(FindTest, Attributes) {
  MakeFile("ro");
  // Missing write permission is what shows as read-only, for files and for directories alike; the
  // archive bit belongs to regular files.
  chmod(Host("ro").c_str(), 0444);
  MakeFile(".hid");
  MakeFile("plain");
  MakeDirs({"dir", ".hdir", "rodir"});
  chmod(Host("rodir").c_str(), 0555);
  // One link leads to a real directory and the next one nowhere, yet both must come out as
  // kAttrSystem: the target has no say in the attribute.
  ASSERT_EQ(symlink(Host("dir").c_str(), Host("linkdir").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", Host("dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(Host("fifo").c_str(), 0644), 0);
  auto found = SearchAll("C:\\*.*", 0x3F);
  const std::vector<std::pair<std::string, int>> expected = {
      {".hdir", kAttrDirectory | kAttrHidden},
      {".hid", kAttrArchive | kAttrHidden},
      {"dangling", kAttrSystem},
      {"dir", kAttrDirectory},
      {"fifo", kAttrSystem},
      {"linkdir", kAttrSystem},  // a link is neither a file nor a directory
      {"plain", kAttrArchive},
      {"ro", kAttrArchive | kAttrReadOnly},
      {"rodir", kAttrDirectory | kAttrReadOnly},
  };
  EXPECT_EQ(found, expected);
  // Asking for a single path must give the same attributes as the search did, for the link as well
  // as for the read-only directory.
  uint8_t attr = 0;
  ASSERT_EQ(DosGetAttr("C:\\linkdir", attr), kDosOk);
  EXPECT_EQ(attr, kAttrSystem);
  ASSERT_EQ(DosGetAttr("C:\\rodir", attr), kDosOk);
  EXPECT_EQ(attr, kAttrDirectory | kAttrReadOnly);
}

// "⧵" (U+29F5) stands for a backslash inside a host name.
#define STAND_IN "\xE2\xA7\xB5"

TEST(HostNameTest, BackslashesMapBothWaysAndARealStandInHasNoDosName) {
  struct Case {
    const char* host;
    const char* dos;  // nullptr: no DOS name
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"a\\b", "a" STAND_IN "b"},
      {"\\", STAND_IN},
      {"\\\\x\\", STAND_IN STAND_IN "x" STAND_IN},
      {"\xE2\xA7\\", "\xE2\xA7" STAND_IN},  // a cut stand-in before a backslash
      {"\xE2\\\xA7\xB5", "\xE2" STAND_IN "\xA7\xB5"},  // no stand-in across it
      {"real" STAND_IN, nullptr},
      {"\xff\\\xfe", "\xff" STAND_IN "\xfe"},    // invalid UTF-8 stays as it is
  };
  // Each name that has a DOS form must survive the way back: "a\b" becomes "a", the bytes E2 A7 B5
  // and "b", and then "a\b" again. A host name that already holds those three bytes is refused,
  // because it would come back with a backslash and so name a different entry.
  for (const Case& c : cases) {
    std::string dos;
    ASSERT_EQ(DosNameOf(c.host, dos), c.dos != nullptr) << c.host;
    if (c.dos == nullptr) continue;
    EXPECT_EQ(dos, c.dos);
    EXPECT_EQ(HostNameOf(dos), c.host);
  }
  std::string dos;
  // The limit applies to the mapped name, where a backslash grows from one byte to three: 253 + 3
  // = 256 is one too many, while 252 + 3 = 255 just fits.
  EXPECT_FALSE(DosNameOf(std::string(253, 'n') + "\\", dos));  // 256 bytes as a DOS name
  EXPECT_TRUE(DosNameOf(std::string(252, 'n') + "\\", dos));
  EXPECT_EQ(dos.size(), kMaxNameBytes);
}

TEST_F(FindTest, ABackslashInAHostNameIsShownFoundAndChangedTo) {
  MakeFile("a\\b", "x");
  MakeDirs({"c\\d/sub", "ok", "real" STAND_IN "/below"});
  EXPECT_EQ(NamesOf(SearchAll("C:\\*.*", 0x3F)), (Names{"a" STAND_IN "b", "c" STAND_IN "d", "ok"}));
  EXPECT_EQ(NamesOf(SearchAll("C:\\?" STAND_IN "*", 0x3F)), (Names{"a" STAND_IN "b", "c" STAND_IN "d"}));
  std::vector<FoundEntry> dirs;
  ASSERT_EQ(DosListSubdirs("C:\\", dirs), kDosOk);
  ASSERT_EQ(dirs.size(), 2u);
  EXPECT_EQ(dirs[0].name, "c" STAND_IN "d");
  ASSERT_EQ(DosListSubdirs("C:\\c" STAND_IN "d", dirs), kDosOk);
  ASSERT_EQ(dirs.size(), 1u);
  EXPECT_EQ(dirs[0].name, "sub");

  ASSERT_EQ(DosChangeDir("C:\\c" STAND_IN "d\\sub"), kDosOk);
  EXPECT_EQ(WorkingDir(), Host("c\\d/sub"));
  std::string dos;
  ASSERT_EQ(HostToDosPath(Host("c\\d/sub"), dos), kDosOk);
  EXPECT_EQ(dos, "C:\\c" STAND_IN "d\\sub");
  ASSERT_EQ(DosGetCurrentDir(0, dos), kDosOk);
  EXPECT_EQ(dos, "C:\\c" STAND_IN "d\\sub");
  ASSERT_EQ(DosChangeDir("C:\\"), kDosOk);

  // The name with a real stand-in is no DOS name, and nothing reaches it.
  EXPECT_EQ(HostToDosPath(Host("real" STAND_IN "/below"), dos), kDosPathNotFound);
  EXPECT_NE(DosChangeDir("C:\\real" STAND_IN), kDosOk);

  // Changes reach exactly the entry named.
  ASSERT_EQ(DosMakeDir("C:\\x" STAND_IN "y"), kDosOk);
  EXPECT_TRUE(Exists(Host("x\\y")));
  ASSERT_EQ(DosRename("C:\\x" STAND_IN "y", "C:\\z" STAND_IN), kDosOk);
  EXPECT_TRUE(Exists(Host("z\\")));
  ASSERT_EQ(DosRemoveDir("C:\\z" STAND_IN), kDosOk);
  EXPECT_FALSE(Exists(Host("z\\")));
  int deleted = 0, failed = 0;
  ASSERT_EQ(DosDeleteMatching("C:\\", "a" STAND_IN "b", deleted, failed), kDosOk);
  EXPECT_EQ(deleted, 1);
  EXPECT_FALSE(Exists(Host("a\\b")));
  EXPECT_TRUE(Exists(Host("real" STAND_IN)));
}

TEST_F(FindTest, EntriesWhoseHostPathPassesTheLimitAreLeftOut) {
  // The drive's root is long, so the DOS path stays short of the limit
  // while the host path passes it.
  const std::string name(200, 'd');
  // Adds whole components of 201 bytes, slash included, until one more would carry the host path
  // past kMaxPathBytes.
  std::string relative;
  while (root.size() + relative.size() + 1 + name.size() <= kMaxPathBytes) relative += "/" + name;
  // Drops the leading slash, because "C:\" below already supplies the separator.
  relative.erase(0, 1);
  // One level at a time: the host refuses the whole path at once.
  int folder = open(root.c_str(), O_PATH | O_DIRECTORY);
  for (int level = 0; level * (name.size() + 1) <= relative.size(); ++level) {
    ASSERT_EQ(mkdirat(folder, name.c_str(), 0777), 0);
    // Each level is opened relative to its parent, which is then closed, so one descriptor is held
    // at a time and no call sees a long path.
    int next = openat(folder, name.c_str(), O_PATH | O_DIRECTORY);
    close(folder);
    folder = next;
  }
  close(folder);
  std::string dosPath = "C:\\" + relative;
  std::replace(dosPath.begin(), dosPath.end(), '/', '\\');
  std::vector<FoundEntry> dirs;
  ASSERT_EQ(DosListSubdirs(dosPath, dirs), kDosOk);
  EXPECT_TRUE(dirs.empty());
  EXPECT_TRUE(SearchAll(dosPath + "\\*.*", kAttrDirectory).size() <= 2u);  // "." and ".." alone
  // One level up, the child's host path is still within the limit, so it has to be listed.
  ASSERT_EQ(DosListSubdirs(dosPath.substr(0, dosPath.rfind('\\')), dirs), kDosOk);
  EXPECT_EQ(dirs.size(), 1u);
}

TEST_F(FindTest, PatternsNameTheirDirectory) {
  MakeFile("DIR/File.Txt", "12345");
  MakeFile("DIR/other.dat");
  MakeFile("top.txt");
  // What follows the last separator is matched, and what comes before it names the directory.
  // Either slash separates, and a missing drive or directory part is filled from the current one.
  EXPECT_EQ(NamesOf(SearchAll("C:\\DIR\\*.TXT", 0)), (Names{"File.Txt"}));
  EXPECT_EQ(NamesOf(SearchAll("\\DIR\\*.txt", 0)), (Names{"File.Txt"}));   // current drive
  EXPECT_EQ(NamesOf(SearchAll("C:\\DIR\\FILE.TXT", 0)), (Names{"File.Txt"}));  // exact, any case
  EXPECT_EQ(NamesOf(SearchAll("DIR/*.dat", 0)), (Names{"other.dat"}));
  EXPECT_EQ(NamesOf(SearchAll("*.txt", 0)), (Names{"top.txt"}));           // current directory
  EXPECT_EQ(NamesOf(SearchAll("C:*.txt", 0)), (Names{"top.txt"}));
  // After the change the same relative pattern "*.txt" finds the other file, and ".." leads back
  // to the root.
  ASSERT_EQ(DosChangeDir("C:\\DIR"), kDosOk);
  EXPECT_EQ(NamesOf(SearchAll("*.txt", 0)), (Names{"File.Txt"}));
  EXPECT_EQ(NamesOf(SearchAll("..\\*.txt", 0)), (Names{"top.txt"}));
  SearchRec rec;
  ASSERT_EQ(DosFindFirst("C:\\DIR\\FILE.TXT", 0, rec), kDosOk);
  // The five bytes of "12345" written above.
  EXPECT_EQ(rec.size, 5u);
}

TEST_F(FindTest, Errors) {
  MakeFile("DIR/x");
  struct Case {
    const char* pattern;
    int err;
  };
  // Failures of the directory part and of the pattern are kept apart. A missing parent, or one
  // that is a file, gives kDosPathNotFound; an existing directory without a match gives
  // kDosNoMoreFiles, for a plain name just as for a wildcard.
  const Case cases[] = {
      {"C:\\MISSING\\*.*", kDosPathNotFound},
      {"C:\\DIR\\x\\*.*", kDosPathNotFound},  // a file is no directory
      {"C:\\DIR\\*.none", kDosNoMoreFiles},
      {"C:\\DIR\\y", kDosNoMoreFiles},
      {"Q:\\*.*", kDosInvalidDrive},
  };
  for (const Case& c : cases) {
    SearchRec rec;
    EXPECT_EQ(DosFindFirst(c.pattern, 0x3F, rec), c.err) << c.pattern;
  }
  SearchRec rec;
  // Mask 0 leaves out the dot entries, so "x" is the only match and the next call is already at
  // the end.
  ASSERT_EQ(DosFindFirst("C:\\DIR\\*.*", 0, rec), kDosOk);
  EXPECT_EQ(DosFindNext(rec), kDosNoMoreFiles);
  EXPECT_EQ(DosFindNext(rec), kDosNoMoreFiles);  // and stays there
}

TEST_F(FindTest, SizesAndTimes) {
  MakeFile("big");
  ASSERT_EQ(truncate(Host("big").c_str(), 5LL << 30), 0);  // sparse: beyond 32 bits
  MakeFile("old");
  MakeFile("known");
  struct tm when = {};
  when.tm_year = 2021 - 1900;
  when.tm_mon = 6;  // July
  when.tm_mday = 15;
  when.tm_hour = 13;
  when.tm_min = 45;
  when.tm_sec = 31;
  // Lets mktime work out daylight saving itself; the fields are local time, as are the date and
  // time expected from the search.
  when.tm_isdst = -1;
  // UTIME_OMIT leaves the access time alone, so that only the modification time is set.
  struct timespec times[2] = {{0, UTIME_OMIT}, {mktime(&when), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Host("known").c_str(), times, 0), 0);
  times[1].tv_sec = 86400 * 365;  // 1971
  ASSERT_EQ(utimensat(AT_FDCWD, Host("old").c_str(), times, 0), 0);

  SearchRec rec;
  ASSERT_EQ(DosFindFirst("C:\\*.*", 0, rec), kDosOk);
  // The first call already holds the complete sorted result, so the indexes below follow the
  // names: "big", "known", "old".
  ASSERT_EQ(rec.found.size(), 3u);
  EXPECT_EQ(rec.found[0].size, 5ull << 30);
  // DOS packs the date as years since 1980, month and day: 41, 7 and 15 give 0x52EF. The clock
  // counts in steps of two seconds, so 31 is stored as 15 and the time becomes 0x6DAF.
  uint32_t date = ((2021 - 1980) << 9) | (7 << 5) | 15;
  uint32_t clock = (13 << 11) | (45 << 5) | (31 / 2);
  EXPECT_EQ(rec.found[1].time, (date << 16) | clock);
  // The 1971 time lies before the first year DOS can express and is raised to the earliest date,
  // with month and day 1, not 0.
  EXPECT_EQ(rec.found[2].time, ((0u << 9 | 1u << 5 | 1u) << 16));  // 1980-01-01 00:00
}

TEST_F(FindTest, SearchesOfTheSameDirectoryDoNotDisturbEachOther) {
  MakeFile("a");
  MakeFile("b");
  SearchRec outer, inner;
  ASSERT_EQ(DosFindFirst("C:\\*.*", 0, outer), kDosOk);
  ASSERT_EQ(DosFindFirst("C:\\*.*", 0, inner), kDosOk);
  // The inner search moves on first. The outer one must still reach "b" as its second entry, which
  // holds only if each SearchRec keeps its own position.
  ASSERT_EQ(DosFindNext(inner), kDosOk);
  ASSERT_EQ(DosFindNext(outer), kDosOk);
  EXPECT_EQ(outer.name, "b");
}

// ---- The scan's list of subdirectories ---------------------------------------------

TEST_F(FindTest, ListSubdirsGivesOnlyDirectoriesInSearchOrder) {
  MakeDirs({"b", "A", "a", ".hid", "ro", "deep/er"});
  chmod(Host("ro").c_str(), 0555);
  MakeFile("file");
  // A link to a directory and a fifo must both stay out of the list.
  ASSERT_EQ(symlink(Host("A").c_str(), Host("link").c_str()), 0);
  ASSERT_EQ(mkfifo(Host("fifo").c_str(), 0644), 0);
  // An old entry is put in beforehand to show that the call replaces the list and does not append
  // to it.
  std::vector<FoundEntry> dirs = {FoundEntry{"stale", 0, 0, 0}};
  ASSERT_EQ(DosListSubdirs("C:\\", dirs), kDosOk);
  std::vector<std::pair<std::string, int>> got;
  for (const FoundEntry& dir : dirs) {
    got.emplace_back(dir.name, dir.attr);
    EXPECT_EQ(dir.size, 0u);
  }
  const std::vector<std::pair<std::string, int>> expected = {
      {".hid", kAttrDirectory | kAttrHidden}, {"A", kAttrDirectory}, {"a", kAttrDirectory},
      {"b", kAttrDirectory}, {"deep", kAttrDirectory}, {"ro", kAttrDirectory | kAttrReadOnly},
  };
  EXPECT_EQ(got, expected);
  ASSERT_EQ(DosListSubdirs("C:\\deep", dirs), kDosOk);  // no "." or ".."
  ASSERT_EQ(dirs.size(), 1u);
  EXPECT_EQ(dirs[0].name, "er");
  // A failed call empties the list too, so a caller cannot take the previous directory's entries
  // for this one's.
  EXPECT_EQ(DosListSubdirs("C:\\none", dirs), kDosPathNotFound);
  EXPECT_TRUE(dirs.empty());
  EXPECT_EQ(DosListSubdirs("C:\\file", dirs), kDosPathNotFound);
  EXPECT_EQ(DosListSubdirs("Q:\\", dirs), kDosInvalidDrive);
}

// A search listing names the subdirectories by their listed type alone,
// and each directory tells its own attributes as its parent's listing gives
// them: read-only, hidden, and another volume (a bind mount, where one can
// be made).
TEST_F(FindTest, ASearchListingTellsEachDirectorysOwnAttributes) {
  MakeDirs({"b", ".hid", "ro", "OUTSIDE/INNER", "MOUNT"});
  chmod(Host("ro").c_str(), 0555);
  MakeFile("file.txt");
  ASSERT_EQ(symlink(Host("b").c_str(), Host("link").c_str()), 0);
  BindMount bind(Host("OUTSIDE"), Host("MOUNT"));
  // The mapping is renewed after the mount attempt so that the root's volume is taken as it is
  // now; directories are compared with it to find other volumes.
  DosSetDriveMap("C=" + root);
  std::vector<FoundEntry> fromParent;
  ASSERT_EQ(DosListSubdirs("C:\\", fromParent), kDosOk);
  SearchListing listing;
  // The pattern and mask narrow the files alone: no directory here ends in ".TXT", yet the
  // subdirectories must all be listed.
  ASSERT_EQ(DosListForSearch("C:\\", "*.TXT", 0x27, SubdirsToo::kYes, listing), kDosOk);
  ASSERT_EQ(listing.subdirs.size(), fromParent.size());
  for (size_t i = 0; i < fromParent.size(); ++i) {
    const FoundEntry& byType = listing.subdirs[i];
    const std::string name = fromParent[i].name;
    EXPECT_EQ(byType.name, name);
    EXPECT_TRUE(byType.typeOnly) << name;
    // The hidden bit can be told from the leading dot and the directory bit from the type.
    // Read-only and other volume are not known yet, so they are masked out of the expected value.
    EXPECT_EQ(byType.attr, fromParent[i].attr & (kAttrDirectory | kAttrHidden)) << name;
    SearchListing own;
    ASSERT_EQ(DosListForSearch("C:\\" + name, "*.TXT", 0x27, SubdirsToo::kYes, own), kDosOk);
    // The bits left out above are supplied when the directory itself is listed, and must then
    // equal the parent's full view.
    EXPECT_EQ(own.dirAttr, fromParent[i].attr) << name;
  }
  // The loop shows only that two views agree; this checks that the read-only bit is really there.
  EXPECT_EQ(FindSubdirAttr(fromParent, "ro"), kAttrDirectory | kAttrReadOnly);
  if (bind.made) {
    EXPECT_NE(FindSubdirAttr(fromParent, "MOUNT") & kAttrOtherVolume, 0);
  }
  ASSERT_EQ(listing.files.size(), 1u);
  EXPECT_EQ(listing.files[0].name, "file.txt");
}

TEST_F(FindTest, UnreadableDirectoryIsAccessDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser reads every directory";
  MakeDirs({"closed/x"});
  chmod(Host("closed").c_str(), 0);
  std::vector<FoundEntry> dirs;
  // A directory that exists but cannot be read is told apart from a missing one, in the listing
  // and in the search alike.
  EXPECT_EQ(DosListSubdirs("C:\\closed", dirs), kDosAccessDenied);
  SearchRec rec;
  EXPECT_EQ(DosFindFirst("C:\\closed\\*.*", 0x3F, rec), kDosAccessDenied);
}

// A directory on another file system than its drive's root is marked.  The
// host's root holds mount points (/proc, /dev, ...) when it is mapped whole.
TEST_F(FindTest, OtherVolumeIsMarked) {
  DosSetDriveMap("C=/");
  struct stat rootStat;
  ASSERT_EQ(stat("/", &rootStat), 0);
  std::vector<FoundEntry> dirs;
  ASSERT_EQ(DosListSubdirs("C:\\", dirs), kDosOk);
  int others = 0;
  for (const FoundEntry& dir : dirs) {
    struct stat st;
    // Uses lstat so that the entry itself is compared and no link is followed to another device.
    ASSERT_EQ(lstat(("/" + dir.name).c_str(), &st), 0) << dir.name;
    // Another device is another volume; so is a mount of the same one.
    bool other = st.st_dev != rootStat.st_dev;
    // Checked in one direction only: a marked directory with the root's device number is no error,
    // as it may be a bind mount.
    if (other) {
      EXPECT_NE(dir.attr & kAttrOtherVolume, 0) << dir.name;
    }
    EXPECT_NE(dir.attr & kAttrDirectory, 0) << dir.name;
    others += other;
  }
  if (others == 0) GTEST_SKIP() << "no mount point below /";
  SearchRec rec;
  int err = DosFindFirst("C:\\*.*", 0x3F, rec);
  for (; err == kDosOk; err = DosFindNext(rec)) {
    struct stat st;
    // Entries without the directory bit are passed over, and so is one that lstat can no longer
    // reach.
    if ((rec.attr & kAttrDirectory) == 0 || lstat(("/" + rec.name).c_str(), &st) != 0) continue;
    if (st.st_dev != rootStat.st_dev) {
      EXPECT_NE(rec.attr & kAttrOtherVolume, 0) << rec.name;
    }
  }
}

// A bind mount inside the drive has the root's device number, but it is
// a mount of its own: another volume, listed as such.
TEST_F(FindTest, ABindMountIsAnotherVolume) {
  MakeDirs({"OUTSIDE/INNER", "MOUNT", "PLAIN"});
  BindMount bind(Host("OUTSIDE"), Host("MOUNT"));
  if (!bind.made) GTEST_SKIP() << BindMount::kNotMade;
  DosSetDriveMap("C=" + root);  // the root's mount as the new namespace numbers it
  std::vector<FoundEntry> dirs;
  ASSERT_EQ(DosListSubdirs("C:\\", dirs), kDosOk);
  for (const FoundEntry& dir : dirs) {
    const bool other = dir.name == "MOUNT";
    // Here the mounts are known, so the mark is checked both ways: "MOUNT" must carry it, and
    // "OUTSIDE" and "PLAIN" must not.
    EXPECT_EQ((dir.attr & kAttrOtherVolume) != 0, other) << dir.name;
  }
  SearchRec rec;
  // A search for the exact name and a query of the single path must give the same mark as the
  // listing.
  ASSERT_EQ(DosFindFirst("C:\\MOUNT", kAttrDirectory, rec), kDosOk);
  EXPECT_NE(rec.attr & kAttrOtherVolume, 0);
  uint8_t attr = 0;
  ASSERT_EQ(DosGetAttr("C:\\MOUNT", attr), kDosOk);
  EXPECT_NE(attr & kAttrOtherVolume, 0);
  ASSERT_EQ(DosGetAttr("C:\\PLAIN", attr), kDosOk);
  EXPECT_EQ(attr & kAttrOtherVolume, 0);
}

}  // namespace
