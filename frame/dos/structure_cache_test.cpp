/*
 * Tests that ZOZADUR.DAT in a drive's root is mapped to a file under the cache folder, and that
 * saving it is all or nothing. The first group resolves names and runs the Dos calls under
 * different drive maps and environment variables, then looks at the host side to see where the
 * bytes went. The second group forks children that save the file over and over, kills them or lets
 * them compete, and checks that the content is one whole version.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "frame/dos/dos.h"
#include "frame/dos/dos_test_drive.h"

namespace {

class StructureFileTest : public DosDriveTest {
 protected:
  // A failed mapping is reported with its DOS path, but the test goes on with whatever host holds.
  std::string CacheFileOf(const std::string& dosPath) {
    std::string host;
    EXPECT_EQ(DosToHostPath(dosPath, host), kDosOk) << dosPath;
    return host;
  }
  // Counts direct entries of every kind, dot files included, so a stray temporary in the root
  // would show up as well.
  size_t RootEntries() {
    size_t count = 0;
    for (auto it = std::filesystem::directory_iterator(root); it != std::filesystem::directory_iterator();
         ++it) {
      ++count;
    }
    return count;
  }
};

TEST_F(StructureFileTest, EachRootHasItsOwnCacheFile) {
  // Roots whose escaped names would meet if '%' were not escaped too.
  MakeDirs({"a/b", "a%2Fb", "x"});
  // If only the slash were escaped, as "%2F", the root ending in a/b would get the same name as
  // the one ending in a%2Fb, and D: and E: would share a file.
  DosSetDriveMap("C=" + root + ";D=" + Host("a/b") + ";E=" + Host("a%2Fb") + ";F=" + Host("x"));
  std::string c = CacheFileOf("C:\\ZOZADUR.DAT");
  std::string d = CacheFileOf("d:\\zozadur.dat");  // the name in any case
  std::string e = CacheFileOf("E:\\ZozaDur.Dat");
  std::string f = CacheFileOf("F:\\ZOZADUR.DAT");
  for (const std::string& file : {c, d, e, f}) {
    // rfind with position 0 can match only at the very start, so this is a test for the prefix.
    EXPECT_EQ(file.rfind(cache + "/zav/", 0), 0u) << file;
  }
  EXPECT_NE(c, d);
  EXPECT_NE(d, e);
  EXPECT_NE(c, f);
  EXPECT_NE(e, f);
  EXPECT_EQ(CacheFileOf("\\ZOZADUR.DAT"), c);  // the current drive's
}

TEST_F(StructureFileTest, OnlyTheRootsFileIsMapped) {
  MakeDirs({"SUB"});
  EXPECT_EQ(CacheFileOf("C:\\SUB\\ZOZADUR.DAT"), Host("SUB/ZOZADUR.DAT"));
  // One letter more makes it an ordinary file: the whole name has to match.
  EXPECT_EQ(CacheFileOf("C:\\ZOZADUR.DATX"), Host("ZOZADUR.DATX"));
  ASSERT_EQ(DosChangeDir("C:\\SUB"), kDosOk);
  EXPECT_EQ(CacheFileOf("ZOZADUR.DAT"), Host("SUB/ZOZADUR.DAT"));  // relative: not the root
  EXPECT_EQ(CacheFileOf("..\\ZOZADUR.DAT").rfind(cache, 0), 0u);   // resolves to the root
}

TEST_F(StructureFileTest, EveryServiceWorksOnTheCacheFile) {
  DosHandle handle = -1;
  // DosCreate goes through ResolveForWriting, which makes the cache folder first; the folder's
  // mode is checked below.
  ASSERT_EQ(DosCreate("C:\\ZOZADUR.DAT", kAttrHidden, handle), kDosOk);
  size_t done = 0;
  ASSERT_EQ(DosWrite(handle, "tree", 4, done), kDosOk);
  ASSERT_EQ(DosClose(handle), kDosOk);
  std::string cacheFile = CacheFileOf("C:\\ZOZADUR.DAT");
  EXPECT_EQ(ReadHostFile(cacheFile), "tree");
  struct stat st;
  ASSERT_EQ(stat((cache + "/zav").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(RootEntries(), 0u);  // the drive's root is never written

  SearchRec rec;
  ASSERT_EQ(DosFindFirst("C:\\ZOZADUR.DAT", 0x23, rec), kDosOk);
  EXPECT_EQ(rec.name, "ZOZADUR.DAT");
  EXPECT_EQ(rec.size, 4u);
  EXPECT_EQ(DosFindNext(rec), kDosNoMoreFiles);
  SearchRec all;
  EXPECT_EQ(DosFindFirst("C:\\*.*", 0x3F, all), kDosNoMoreFiles);  // not in the real root

  ASSERT_EQ(DosOpen("\\zozadur.dat", kOpenRead, handle), kDosOk);
  char text[8] = {};
  // The buffer is larger than the file: DosRead stops at the end of the file and reports 4 in
  // done, and only that many bytes are compared.
  ASSERT_EQ(DosRead(handle, text, sizeof text, done), kDosOk);
  EXPECT_EQ(std::string(text, done), "tree");
  DosClose(handle);

  ASSERT_EQ(DosWriteFileAtomic("C:\\ZOZADUR.DAT", "new tree", 8), kDosOk);
  EXPECT_EQ(ReadHostFile(cacheFile), "new tree");
  EXPECT_EQ(RootEntries(), 0u);

  // DosRename refuses as soon as either side is the structure file, before it touches the disk, so
  // the delete below still finds the file.
  EXPECT_EQ(DosRename("C:\\ZOZADUR.DAT", "C:\\OTHER.DAT"), kDosAccessDenied);
  ASSERT_EQ(DosDelete("C:\\ZOZADUR.DAT"), kDosOk);
  EXPECT_FALSE(Exists(cacheFile));
  EXPECT_EQ(DosFindFirst("C:\\ZOZADUR.DAT", 0x23, rec), kDosNoMoreFiles);
  DosHandle missing = -1;
  // EntryError answers "file not found" for a missing structure file without looking at its
  // folder.
  EXPECT_EQ(DosOpen("C:\\ZOZADUR.DAT", kOpenRead, missing), kDosFileNotFound);
}

TEST_F(StructureFileTest, MissingBeforeTheCacheFolderExists) {
  // The folder is made on the first write; until then the file is simply
  // not found, as in a root that has none.
  DosHandle handle = -1;
  uint8_t attr = 0;
  // Open, get attributes and delete resolve the path without making the folder, which the last
  // check of this test confirms.
  EXPECT_EQ(DosOpen("C:\\ZOZADUR.DAT", kOpenReadWrite, handle), kDosFileNotFound);
  EXPECT_EQ(DosGetAttr("C:\\ZOZADUR.DAT", attr), kDosFileNotFound);
  EXPECT_EQ(DosDelete("C:\\ZOZADUR.DAT"), kDosFileNotFound);
  EXPECT_FALSE(Exists(cache + "/zav"));
}

TEST_F(StructureFileTest, ARealFileInTheRootIsNeitherReadNorWritten) {
  MakeFile("ZOZADUR.DAT", "the user's own");
  SearchRec rec;
  // The search has to answer from the cache, where nothing has been saved yet, although the root
  // does hold a file of that name.
  EXPECT_EQ(DosFindFirst("C:\\ZOZADUR.DAT", 0x23, rec), kDosNoMoreFiles);
  ASSERT_EQ(DosWriteFileAtomic("C:\\ZOZADUR.DAT", "tree", 4), kDosOk);
  EXPECT_EQ(ReadHostFile(Host("ZOZADUR.DAT")), "the user's own");
}

TEST_F(StructureFileTest, AtomicWriteMakesTheCacheFolders) {
  // Several folder levels are given at once, so the save has to make the parents as well as the
  // last folder.
  std::string nested = base + "/new/cache/home";
  setenv("XDG_CACHE_HOME", nested.c_str(), 1);
  ASSERT_EQ(DosWriteFileAtomic("C:\\ZOZADUR.DAT", "t", 1), kDosOk);
  EXPECT_TRUE(Exists(nested + "/zav"));
  struct stat st;
  ASSERT_EQ(stat((nested + "/zav").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(StructureFileTest, DefaultCacheIsUnderHome) {
  unsetenv("XDG_CACHE_HOME");
  setenv("HOME", base.c_str(), 1);
  EXPECT_EQ(CacheFileOf("C:\\ZOZADUR.DAT").rfind(base + "/.cache/zav/", 0), 0u);
  setenv("XDG_CACHE_HOME", "relative/cache", 1);  // ignored: not absolute
  EXPECT_EQ(CacheFileOf("C:\\ZOZADUR.DAT").rfind(base + "/.cache/zav/", 0), 0u);
}

// A home that is missing, or not set at all: the cache goes where
// XDG_CACHE_HOME says, else nowhere; the home folder is never made.
TEST_F(StructureFileTest, AMissingHomeIsNeverMadeAndWithoutXdgThereIsNoCache) {
  const std::string home = base + "/no-such-home";
  struct Case {
    const char* what;
    std::string xdg;  // "" unset
    bool homeSet;
    bool written;
  };
  const Case cases[] = {
      {"HOME missing, no XDG_CACHE_HOME", "", true, false},
      {"HOME missing, XDG_CACHE_HOME below it", home + "/.cache", true, false},
      {"HOME missing, XDG_CACHE_HOME elsewhere", base + "/xdg", true, true},
      {"HOME unset, XDG_CACHE_HOME set", base + "/xdg2", false, true},
  };
  // Each round sets or clears both variables anew, so no case depends on the one before it.
  for (const Case& c : cases) {
    if (c.xdg.empty()) {
      unsetenv("XDG_CACHE_HOME");
    } else {
      setenv("XDG_CACHE_HOME", c.xdg.c_str(), 1);
    }
    if (c.homeSet) {
      setenv("HOME", home.c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    const int written = DosWriteFileAtomic("C:\\ZOZADUR.DAT", "t", 1);
    EXPECT_EQ(written == kDosOk, c.written) << c.what;
    EXPECT_EQ(Exists(c.xdg + "/zav"), c.written) << c.what;
    EXPECT_FALSE(Exists(home)) << c.what;
    if (c.xdg.empty()) {  // no place at all: not even a name for the file
      std::string host;
      EXPECT_NE(DosToHostPath("C:\\ZOZADUR.DAT", host), kDosOk) << c.what;
    }
  }
}

TEST_F(StructureFileTest, AVeryLongRootStillGetsAValidName) {
  std::string deep = root;
  std::string a = deep, b = deep;
  // Each turn adds 101 bytes, 303 in all. Every component is a valid name, but the whole path is
  // longer than the 255 bytes Linux allows in a single name, so it cannot simply be escaped into
  // one.
  for (int i = 0; i < 3; ++i) {
    a += "/" + std::string(100, 'a');
    b += "/" + std::string(100, 'a');
  }
  // The two roots differ only at their very end, so a name made by cutting the path short would be
  // the same for both.
  a += "/one";
  b += "/two";
  std::filesystem::create_directories(a);
  std::filesystem::create_directories(b);
  DosSetDriveMap("C=" + a + ";D=" + b);
  std::string ca = CacheFileOf("C:\\ZOZADUR.DAT");
  std::string cb = CacheFileOf("D:\\ZOZADUR.DAT");
  EXPECT_NE(ca, cb);
  // Length of the last component alone: for "/x/abc" this is 6 - 2 - 1 = 3.
  EXPECT_LE(ca.size() - ca.rfind('/') - 1, kMaxNameBytes);
  ASSERT_EQ(DosWriteFileAtomic("C:\\ZOZADUR.DAT", "a", 1), kDosOk);
  ASSERT_EQ(DosWriteFileAtomic("D:\\ZOZADUR.DAT", "b", 1), kDosOk);
  EXPECT_EQ(ReadHostFile(ca), "a");
  EXPECT_EQ(ReadHostFile(cb), "b");
}

}  // namespace

namespace {

// Saves of the structure file killed or raced: the file is always one
// whole version, and the temporaries that kills leave go with the next save.
class StructureSaveTest : public StructureFileTest {
 protected:
  std::string CacheFolder() { return std::filesystem::path(CacheFileOf("C:\\ZOZADUR.DAT")).parent_path(); }
  // The folder must exist, or the iterator throws, so tests save once before calling this.
  // Directory order is unspecified; sorting lets the result be compared with a fixed list.
  std::vector<std::string> Temporaries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(CacheFolder())) {
      std::string name = entry.path().filename();
      if (name.rfind(".zav-", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // ASSERT_EQ needs a function returning void, and on failure it leaves only Save, not the test
  // that called it.
  static void Save(const std::string& content) {
    ASSERT_EQ(DosWriteFileAtomic("C:\\ZOZADUR.DAT", content.data(), content.size()), kDosOk);
  }
  // A child process that saves content over and over until it is killed
  // (or count times, then ends).
  static pid_t SavingChild(const std::string& content, int count = -1) {
    // The child leaves through _exit, so it never runs the test's cleanup or the remaining tests.
    // A failed fork returns -1, which the callers check for.
    pid_t child = fork();
    if (child == 0) {
      for (int i = 0; count < 0 || i < count; ++i) {
        if (DosWriteFileAtomic("C:\\ZOZADUR.DAT", content.data(), content.size()) != kDosOk) _exit(1);
      }
      _exit(0);
    }
    return child;
  }
  // Compares the full content, so a file that is cut short or mixed matches no version.
  bool IsOneVersion(const std::vector<std::string>& versions) {
    const std::string now = ReadHostFile(CacheFileOf("C:\\ZOZADUR.DAT"));
    return std::find(versions.begin(), versions.end(), now) != versions.end();
  }
};

TEST_F(StructureSaveTest, AKilledSaveLeavesTheOldOrTheNewFileAndTheNextSaveClearsUp) {
  // Both are 1048576 bytes long and differ only in their letter, so a mixture shows in the content
  // even where the size is right.
  const std::string older(1 << 20, 'o'), newer(1 << 20, 'n');
  Save(older);
  // The fixed seed gives the same series of delays in every run.
  std::mt19937 random(16);
  int whole = 0;
  for (int kill = 0; kill < 100; ++kill) {
    pid_t child = SavingChild(newer);
    ASSERT_GT(child, 0);
    // Between 0 and 19999 microseconds, so that the kills land at different stages of a save.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    ::kill(child, SIGKILL);
    int status = 0;
    // The child is reaped before the file is read, so it can no longer change anything.
    waitpid(child, &status, 0);
    whole += IsOneVersion({older, newer});
  }
  EXPECT_EQ(whole, 100);
  // Temporaries of writers that were killed, named or not yet: the next
  // save removes them, but never one that a live writer holds.
  for (const char* name : {".zav-AAAAAA", ".zav-BBBBBB"})
    std::ofstream(CacheFolder() + "/" + name) << std::string(4096, 'x');
  const std::string held = CacheFolder() + "/.zav-CCCCCC";
  std::ofstream(held) << "in use";
  // The lock belongs to this open descriptor and lasts until it is closed, so heldFd stays open
  // across the save.
  int heldFd = open(held.c_str(), O_RDONLY);
  ASSERT_EQ(flock(heldFd, LOCK_EX), 0);
  std::ofstream(CacheFolder() + "/.zav-other-name") << "not ours";
  Save(older);
  EXPECT_EQ(Temporaries(), (std::vector<std::string>{".zav-CCCCCC", ".zav-other-name"}));
  close(heldFd);
  EXPECT_EQ(ReadHostFile(CacheFileOf("C:\\ZOZADUR.DAT")), older);
}

TEST_F(StructureSaveTest, TwoProgramsSavingAtOnceLeaveOneWholeFile) {
  // The sizes differ as well, 262144 and 307200 bytes, so a shorter save laid over a longer one
  // would leave a tail that matches neither.
  const std::string one(256 * 1024, '1'), two(300 * 1024, '2');
  Save(one);
  pid_t first = SavingChild(one, 40), second = SavingChild(two, 40);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  int failures = 0;
  for (pid_t child : {first, second}) {
    int status = 0;
    waitpid(child, &status, 0);
    // Counts a child that reported a failed save through exit code 1 and also one ended by a
    // signal.
    failures += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(IsOneVersion({one, two}));
  // A successful save renames its temporary onto the target, so none is left once both children
  // have ended.
  EXPECT_TRUE(Temporaries().empty());
}

}  // namespace
