/*
 * Checks how drive maps are parsed, how paths translate between DOS and host form, and how current
 * directories follow drive changes. The fixtures build real folders in a temporary drive and
 * install their own map with DosSetDriveMap, mostly with one drive nested in another so that the
 * choice of the longest root matters. Drive state is global to the process, so tests set the map
 * they need instead of relying on an earlier one. Many compare the recorded DOS directory with the
 * process's real working directory, since the two must move together.
 */
#include <fcntl.h>

#include <filesystem>

#include "host/dos.h"
#include "host/dos_test_drive.h"

namespace {

// Writes the map back in the syntax DosSetDriveMap reads, in letter order, so one string
// comparison covers letters, roots and order.
std::string MapOf() {
  std::string text;
  for (const DriveMapping& drive : DosDrives()) {
    if (!text.empty()) text += ';';
    text += drive.letter;
    text += '=';
    text += drive.hostRoot;
  }
  return text;
}

// ---- The drive map ---------------------------------------------------------

class DriveMapTest : public DosDriveTest {
 protected:
  // The base SetUp must run first, as it fills in base and root. HOME then points beside the drive
  // folder, not into it, so "~" and the default H: have a known root; the base TearDown puts HOME
  // back.
  void SetUp() override {
    DosDriveTest::SetUp();
    home = base + "/home";
    MakeDirs({"d1", "d2", "d1/sub"});
    std::filesystem::create_directories(home + "/proj");
    setenv("HOME", home.c_str(), 1);
  }
  std::string home;
};

TEST_F(DriveMapTest, ParsesGoodEntriesAndIgnoresBadOnes) {
  struct Case {
    std::string map;
    std::string expected;  // "" = the defaults
  };
  std::string d1 = Host("d1"), d2 = Host("d2");
  // The long entry puts the rejected forms before one good D=: a relative path, a missing folder,
  // another user's home, a digit, no letter, two letters, no '=', an empty entry and a missing
  // name behind "..". Only D: may come out, which shows that a bad entry does not stop the parser.
  const Case cases[] = {
      {"C=/;H=~", "C=/;H=" + home},
      {"d=" + d1, "D=" + d1},                                  // letters in either case
      {"D=" + d1 + "/", "D=" + d1},                            // no trailing '/'
      {"D=" + d1 + "/sub/..//", "D=" + d1},                    // canonical
      {" D=" + d1 + " ; E=" + d2 + " ", "D=" + d1 + ";E=" + d2},
      {"D=" + d1 + ";D=" + d2, "D=" + d2},                     // the later one wins
      {"E=" + d2 + ";D=" + d1, "D=" + d1 + ";E=" + d2},        // listed by letter
      {"P=~/proj", "P=" + home + "/proj"},
      {"D=rel;E=/no/such/dir;F=~nobody;1=/;=/;GG=/;H;;I=" + Host("d1") + "/../nofile;D=" + d1,
       "D=" + d1},
      {"J=" + base + "/drive/../drive/d1", "J=" + d1},
  };
  for (const Case& c : cases) {
    // Replaces the whole map, so no case sees drives from the one before.
    DosSetDriveMap(c.map);
    EXPECT_EQ(MapOf(), c.expected) << c.map;
  }
}

// realpath accepts a plain file, so it is the directory check in CanonicalRoot that drops D: here.
TEST_F(DriveMapTest, FileAsRootIsIgnored) {
  MakeFile("plain");
  DosSetDriveMap("D=" + Host("plain") + ";E=" + Host("d2"));
  EXPECT_EQ(MapOf(), "E=" + Host("d2"));
}

TEST_F(DriveMapTest, DefaultsWhenNothingValid) {
  // Each of these maps no drive at all, which is what brings in the defaults; "garbage" fails
  // because its second character is not '='.
  for (const char* map : {"", "D=relative", ";;", "garbage"}) {
    DosSetDriveMap(map);
    EXPECT_EQ(MapOf(), "C=/;H=" + home) << map;
  }
  setenv("HOME", "/", 1);
  DosSetDriveMap("");
  EXPECT_EQ(MapOf(), "C=/");  // no H: when home is the root
  unsetenv("HOME");
  DosSetDriveMap("");
  EXPECT_EQ(MapOf(), "C=/");
}

TEST_F(DriveMapTest, InitReadsZavDrives) {
  setenv("ZAV_DRIVES", ("E=" + Host("d2")).c_str(), 1);
  // Puts the working directory at E:'s root before DosInit, so E: is chosen for holding it, not as
  // the fallback to the first drive.
  ASSERT_EQ(chdir(Host("d2").c_str()), 0);
  DosInit();
  // The base TearDown does not clear this variable, so the test does it itself.
  unsetenv("ZAV_DRIVES");
  EXPECT_EQ(MapOf(), "E=" + Host("d2"));
  EXPECT_EQ(DosCurrentDrive(), 'E');
}

TEST_F(DriveMapTest, CurrentDriveIsTheLongestRootHoldingTheWorkingDir) {
  ASSERT_EQ(chdir(Host("d1/sub").c_str()), 0);
  // All three roots hold the working directory. C: matches with length 1, E: with the length of
  // root, and D: with three more for "/d1", so D: wins although C: comes first.
  DosSetDriveMap("C=/;D=" + Host("d1") + ";E=" + root);
  EXPECT_EQ(DosCurrentDrive(), 'D');
  std::string path;
  ASSERT_EQ(DosGetCurrentDir(0, path), kDosOk);
  EXPECT_EQ(path, "D:\\sub");
  ASSERT_EQ(DosGetCurrentDir(3, path), kDosOk);  // C: starts at its root
  EXPECT_EQ(path, "C:\\");
  ASSERT_EQ(DosGetCurrentDir(5, path), kDosOk);      // E:
  EXPECT_EQ(path, "E:\\");
}

TEST_F(DriveMapTest, RootMustMatchWholeComponents) {
  std::filesystem::create_directories(root + "x");  // a sibling sharing the prefix
  // The path begins with all the bytes of E:'s root but goes on with 'x' instead of '/', so a
  // plain prefix test would wrongly choose E:.
  ASSERT_EQ(chdir((root + "x").c_str()), 0);
  DosSetDriveMap("D=" + Host("d1") + ";E=" + root);
  // No drive holds the working directory: the first drive, at its root.
  EXPECT_EQ(DosCurrentDrive(), 'D');
  std::string path;
  ASSERT_EQ(DosGetCurrentDir(0, path), kDosOk);
  EXPECT_EQ(path, "D:\\");
  EXPECT_EQ(WorkingDir(), Host("d1"));
  std::filesystem::remove(root + "x");
}

// The drive whose root holds another's, whole components only; a drive
// does not enclose one of the same root.
TEST_F(DriveMapTest, TheEnclosingDriveHoldsTheRootWithin) {
  std::filesystem::create_directories(root + "x/in");  // beside root, sharing its prefix
  DosSetDriveMap("C=/;D=" + root + ";E=" + Host("d1") + ";F=" + Host("d1/sub") + ";G=" + root + "x/in" +
                 ";K=" + root);
  // F: sits in d1, which E: holds. E:'s parent is root, shared by D: and K:, and the lower letter
  // wins. The parent of D: and K: is the temporary folder, which only C: holds. C: itself and the
  // unmapped Q: give 0.
  const std::pair<char, char> cases[] = {{'F', 'E'}, {'E', 'D'}, {'D', 'C'}, {'K', 'C'},
                                         {'G', 'C'}, {'C', 0},   {'Q', 0}};
  for (const auto& [inner, enclosing] : cases) EXPECT_EQ(DosEnclosingDrive(inner), enclosing) << inner;
  std::filesystem::remove_all(root + "x");
}

TEST_F(DriveMapTest, UnmappedDriveDoesNotExist) {
  DosSetDriveMap("C=" + root);
  EXPECT_TRUE(DosDriveExists('C'));
  EXPECT_TRUE(DosDriveExists('c'));
  EXPECT_FALSE(DosDriveExists('D'));
  // The return value is the same as for a drive that exists, so only the next line shows that
  // nothing was selected.
  EXPECT_EQ(DosSelectDrive('D'), 26);
  EXPECT_EQ(DosCurrentDrive(), 'C');  // read back: unchanged
  std::string path;
  // 4 stands for D:, which is valid but not mapped; 27 is past Z:.
  EXPECT_EQ(DosGetCurrentDir(4, path), kDosInvalidDrive);
  EXPECT_EQ(DosGetCurrentDir(27, path), kDosInvalidDrive);
}

// ---- Path translation --------------------------------------------------------

class PathTest : public DosDriveTest {
 protected:
  // The folders must exist before DosChangeDir can enter them. Relative cases then start from
  // C:\A\B, while D: is still at its root, and D:'s root lies inside C:.
  void SetUp() override {
    DosDriveTest::SetUp();
    MakeDirs({"A/B", "d2"});
    DosSetDriveMap("C=" + root + ";D=" + Host("d2"));
    ASSERT_EQ(DosChangeDir("C:\\A\\B"), kDosOk);
  }
};

TEST_F(PathTest, FullPaths) {
  struct Case {
    std::string path;
    int err;
    std::string full;
  };
  const std::string longName(255, 'n');
  // Most of these names do not exist on the disk, which is fine because DosFullPath works on text
  // alone. The NUL case passes its length of 6, as the string would otherwise end at the NUL.
  const Case cases[] = {
      {"C:\\", kDosOk, "C:\\"},
      {"C:\\X\\", kDosOk, "C:\\X"},                // only a root ends in '\'
      {"\\X\\Y", kDosOk, "C:\\X\\Y"},
      {"X", kDosOk, "C:\\A\\B\\X"},
      {".", kDosOk, "C:\\A\\B"},
      {"..", kDosOk, "C:\\A"},
      {"..\\..\\..\\..", kDosOk, "C:\\"},          // never above the root
      {"C:\\..\\X", kDosOk, "C:\\X"},
      {"C:\\X\\.\\..\\Y", kDosOk, "C:\\Y"},
      {"C:X", kDosOk, "C:\\A\\B\\X"},              // relative to C:'s directory
      {"C:", kDosOk, "C:\\A\\B"},
      {"c:\\a/b", kDosOk, "C:\\a\\b"},              // case kept; '/' separates too
      {"D:X", kDosOk, "D:\\X"},
      {"D:", kDosOk, "D:\\"},
      {"C:\\long name with spaces\\\xc3\xbcnic\xc3\xb8" "de.txt", kDosOk,
       "C:\\long name with spaces\\\xc3\xbcnic\xc3\xb8" "de.txt"},
      {"C:\\" + longName, kDosOk, "C:\\" + longName},
      {"C:\\" + longName + "x", kDosPathNotFound, ""},  // a name of 256 bytes
      {"Q:\\", kDosInvalidDrive, ""},
      {"Q:", kDosInvalidDrive, ""},
      {"", kDosPathNotFound, ""},
      {std::string("C:\\a\0b", 6), kDosPathNotFound, ""},
  };
  for (const Case& c : cases) {
    // The marker shows that a failed call leaves the output alone.
    std::string full = "unchanged";
    EXPECT_EQ(DosFullPath(c.path, full), c.err) << c.path;
    EXPECT_EQ(full, c.err == kDosOk ? c.full : "unchanged") << c.path;
  }
}

TEST_F(PathTest, OverlongPathFailsInsteadOfBeingCut) {
  // Each round adds 201 bytes while the length is below the limit less 200, so the path ends at or
  // just under the limit and still fits. The 251 bytes added later take it over. Each name stays
  // below 255 bytes, so only the total length can cause the failure.
  std::string path = "C:";
  while (path.size() < kMaxPathBytes - 200) path += "\\" + std::string(200, 'p');
  std::string full;
  EXPECT_EQ(DosFullPath(path, full), kDosOk);
  path += "\\" + std::string(250, 'q');
  EXPECT_EQ(DosFullPath(path, full), kDosPathNotFound);
  std::string host;
  EXPECT_EQ(DosToHostPath(path, host), kDosPathNotFound);
  EXPECT_EQ(DosChangeDir(path), kDosPathNotFound);
}

TEST_F(PathTest, DosToHost) {
  struct Case {
    std::string path;
    std::string host;
  };
  const Case cases[] = {
      {"C:\\", root},
      {"C:\\A\\B", root + "/A/B"},
      {"..\\x y", root + "/A/x y"},
      {"D:\\", Host("d2")},
      {"D:\\e\\f", Host("d2") + "/e/f"},
  };
  for (const Case& c : cases) {
    std::string host;
    ASSERT_EQ(DosToHostPath(c.path, host), kDosOk) << c.path;
    EXPECT_EQ(host, c.host) << c.path;
  }
  // With "/" as the root, the joined path must not start with two slashes, and the root must not
  // come out empty.
  DosSetDriveMap("C=/");
  std::string host;
  ASSERT_EQ(DosToHostPath("C:\\etc\\x", host), kDosOk);
  EXPECT_EQ(host, "/etc/x");
  ASSERT_EQ(DosToHostPath("C:\\", host), kDosOk);
  EXPECT_EQ(host, "/");
}

TEST_F(PathTest, HostToDos) {
  struct Case {
    std::string host;
    int err;
    std::string path;
  };
  // The temporary folder itself exists but is on no drive even by its real path, hence the invalid
  // drive; a relative or empty path is refused before any drive is looked for.
  const Case cases[] = {
      {root, kDosOk, "C:\\"},
      {root + "/", kDosOk, "C:\\"},
      {root + "/A/B", kDosOk, "C:\\A\\B"},
      {root + "//A/./B/", kDosOk, "C:\\A\\B"},
      {root + "/A/../x y", kDosOk, "C:\\x y"},
      {Host("d2"), kDosOk, "D:\\"},               // the longest root wins
      {Host("d2") + "/k", kDosOk, "D:\\k"},
      {root + "/d2x", kDosOk, "C:\\d2x"},         // whole components only
      {root + "/a\\b/c", kDosOk, "C:\\a\xE2\xA7\xB5" "b\\c"},  // a backslash stands in
      {root + "/a\xE2\xA7\xB5" "b", kDosPathNotFound, ""},  // a real stand-in has no DOS name
      {base, kDosInvalidDrive, ""},               // on no drive
      {"relative/x", kDosPathNotFound, ""},
      {"", kDosPathNotFound, ""},
  };
  for (const Case& c : cases) {
    std::string path = "unchanged";
    EXPECT_EQ(HostToDosPath(c.host, path), c.err) << c.host;
    EXPECT_EQ(path, c.err == kDosOk ? c.path : "unchanged") << c.host;
  }
}

TEST_F(PathTest, HostToDosThroughASymbolicLink) {
  // The link lies outside both drives, so the text alone finds no drive and HostToDosPath has to
  // turn to the real path.
  ASSERT_EQ(symlink(Host("A").c_str(), (base + "/link").c_str()), 0);
  std::string path;
  ASSERT_EQ(HostToDosPath(base + "/link/B", path), kDosOk);
  EXPECT_EQ(path, "C:\\A\\B");
}

// ---- Current directories -----------------------------------------------------

class ChangeDirTest : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    MakeDirs({"A/SUB", "d2/B"});
    MakeFile("FILE");
    DosSetDriveMap("C=" + root + ";D=" + Host("d2"));
  }
  // Takes the numbers of DosGetCurrentDir: 0 for the current drive, 3 for C:, 4 for D:.
  std::string Current(int driveNumber) {
    std::string path;
    EXPECT_EQ(DosGetCurrentDir(driveNumber, path), kDosOk);
    return path;
  }
};

TEST_F(ChangeDirTest, EachDriveKeepsItsOwnDirectory) {
  ASSERT_EQ(DosChangeDir("C:\\A"), kDosOk);
  EXPECT_EQ(WorkingDir(), Host("A"));
  ASSERT_EQ(DosChangeDir("D:\\B"), kDosOk);  // selects D: first
  EXPECT_EQ(DosCurrentDrive(), 'D');
  EXPECT_EQ(WorkingDir(), Host("d2/B"));
  EXPECT_EQ(Current(3), "C:\\A");
  EXPECT_EQ(Current(0), "D:\\B");
  // DosChangeDir returns right after selecting the drive, and that alone brings the process back
  // to the folder C: remembers.
  ASSERT_EQ(DosChangeDir("C:"), kDosOk);      // a bare drive changes only the drive
  EXPECT_EQ(DosCurrentDrive(), 'C');
  EXPECT_EQ(WorkingDir(), Host("A"));
  EXPECT_EQ(Current(4), "D:\\B");
  DosSelectDrive('d');
  EXPECT_EQ(WorkingDir(), Host("d2/B"));
}

TEST_F(ChangeDirTest, RelativeToTheDrivesDirectory) {
  ASSERT_EQ(DosChangeDir("C:\\A"), kDosOk);
  ASSERT_EQ(DosChangeDir("SUB"), kDosOk);
  EXPECT_EQ(Current(0), "C:\\A\\SUB");
  ASSERT_EQ(DosChangeDir("..\\..\\..\\.."), kDosOk);
  EXPECT_EQ(Current(0), "C:\\");
  EXPECT_EQ(WorkingDir(), root);
  // Without a backslash after the colon, B is looked up in D:'s own directory, here still its
  // root, and not in C:'s.
  ASSERT_EQ(DosChangeDir("D:B"), kDosOk);
  EXPECT_EQ(Current(0), "D:\\B");
}

TEST_F(ChangeDirTest, DriveStaysChangedWhenTheDirectoryFails) {
  ASSERT_EQ(DosChangeDir("C:\\A"), kDosOk);
  // D: is selected before the missing folder is tried, so the failure leaves D: current at its
  // root and C: still at A.
  EXPECT_EQ(DosChangeDir("D:\\MISSING"), kDosPathNotFound);
  EXPECT_EQ(DosCurrentDrive(), 'D');
  EXPECT_EQ(Current(0), "D:\\");
  EXPECT_EQ(WorkingDir(), Host("d2"));
  EXPECT_EQ(Current(3), "C:\\A");
}

TEST_F(ChangeDirTest, Failures) {
  ASSERT_EQ(DosChangeDir("C:\\A"), kDosOk);
  struct Case {
    const char* path;
    int err;
  };
  const Case cases[] = {
      {"Q:\\A", kDosInvalidDrive},
      {"Q:", kDosInvalidDrive},
      {"C:\\NONE", kDosPathNotFound},
      {"C:\\NONE\\DEEPER", kDosPathNotFound},
      {"C:\\FILE", kDosPathNotFound},
      {"", kDosPathNotFound},
  };
  // State is checked after each failure, so every case also starts from C:\A.
  for (const Case& c : cases) {
    EXPECT_EQ(DosChangeDir(c.path), c.err) << c.path;
    EXPECT_EQ(DosCurrentDrive(), 'C') << c.path;
    EXPECT_EQ(Current(0), "C:\\A") << c.path;
    EXPECT_EQ(WorkingDir(), Host("A")) << c.path;
  }
}

// Listings show a link as a file, so it is no place to change to, neither
// as the target nor on the way.
TEST_F(ChangeDirTest, SymbolicLinksAreNoDirectories) {
  ASSERT_EQ(symlink(Host("A").c_str(), Host("LINK").c_str()), 0);
  ASSERT_EQ(DosChangeDir("C:\\A"), kDosOk);
  // chdir follows the link and succeeds, but getcwd then reports A instead of LINK, so
  // DosChangeDir goes back to C:\A. The next case has the link on the way instead of at the end.
  EXPECT_EQ(DosChangeDir("C:\\LINK"), kDosPathNotFound);
  EXPECT_EQ(DosChangeDir("C:\\LINK\\SUB"), kDosPathNotFound);
  EXPECT_EQ(Current(0), "C:\\A");
  EXPECT_EQ(WorkingDir(), Host("A"));
}

TEST_F(ChangeDirTest, SelectingADriveWhoseDirectoryWentFallsBackToItsRoot) {
  ASSERT_EQ(DosChangeDir("D:\\B"), kDosOk);
  ASSERT_EQ(DosChangeDir("C:\\"), kDosOk);
  // D: is not current here, so its record still says D:\B. The loss is noticed only when selecting
  // D: tries to enter it.
  std::filesystem::remove(Host("d2/B"));
  DosSelectDrive('D');
  EXPECT_EQ(DosCurrentDrive(), 'D');
  EXPECT_EQ(Current(0), "D:\\");
  EXPECT_EQ(WorkingDir(), Host("d2"));
}

// ---- The lasting effect ----------------------------------------------------

TEST_F(ChangeDirTest, LastingDirectoryIsTheHostPathAlone) {
  std::string file = base + "/cwd";
  // Paths here are relative to the drive's root, so "../cwd" lands in the temporary folder beside
  // it. If the file were not emptied first, the end of the 5000 bytes would remain after the path.
  MakeFile("../cwd", std::string(5000, 'x'));  // longer than what is written
  setenv("ZAV_CWD_FILE", file.c_str(), 1);
  ASSERT_EQ(DosChangeDir("C:\\A\\SUB"), kDosOk);
  std::string failure;
  EXPECT_TRUE(DosWriteLastingDirectory(failure)) << failure;
  EXPECT_EQ(ReadHostFile(file), Host("A/SUB"));
  ASSERT_EQ(DosChangeDir("D:\\"), kDosOk);
  EXPECT_TRUE(DosWriteLastingDirectory(failure)) << failure;
  // Also shorter than the path written before it, so the second write must empty the file again.
  EXPECT_EQ(ReadHostFile(file), Host("d2"));
  unsetenv("ZAV_CWD_FILE");
}

TEST_F(ChangeDirTest, NoLastingDirectoryWithoutTheVariable) {
  std::string file = base + "/cwd";
  MakeFile("../cwd", "old");
  unsetenv("ZAV_CWD_FILE");
  std::string failure;
  EXPECT_TRUE(DosWriteLastingDirectory(failure)) << failure;
  // An empty value counts like an unset one: the call succeeds, and the old content read back
  // below shows that nothing was written.
  setenv("ZAV_CWD_FILE", "", 1);
  EXPECT_TRUE(DosWriteLastingDirectory(failure)) << failure;
  unsetenv("ZAV_CWD_FILE");
  EXPECT_EQ(ReadHostFile(file), "old");
}

}  // namespace
