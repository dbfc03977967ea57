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
#include <set>
#include <thread>

#include "host/dos.h"
#include "host/dos_test_drive.h"

namespace {

class StructureFileTest : public DosDriveTest {
 protected:
  static std::string CacheFileOf(char drive, CacheFileKind kind = CacheFileKind::kStructure) {
    std::string host;
    EXPECT_EQ(DosCacheFilePath(drive, kind, host), kDosOk) << drive;
    return host;
  }
  size_t RootEntries() {
    size_t count = 0;
    for (auto it = std::filesystem::directory_iterator(root); it != std::filesystem::directory_iterator();
         ++it) {
      ++count;
    }
    return count;
  }
};

TEST_F(StructureFileTest, EachRootHasItsOwnCacheFiles) {
  // Roots whose escaped names would meet if '%' were not escaped too.
  MakeDirs({"a/b", "a%2Fb", "x"});
  DosSetDriveMap("C=" + root + ";D=" + Host("a/b") + ";E=" + Host("a%2Fb") + ";F=" + Host("x"));
  std::set<std::string> files;
  for (char letter : {'C', 'D', 'E', 'F'}) {
    for (CacheFileKind kind : {CacheFileKind::kStructure, CacheFileKind::kTimes, CacheFileKind::kHistory}) {
      const std::string file = CacheFileOf(letter, kind);
      EXPECT_EQ(file.rfind(cache + "/zav/", 0), 0u) << file;
      files.insert(file);
    }
  }
  EXPECT_EQ(files.size(), 12u);
  std::string host;
  EXPECT_EQ(DosCacheFilePath('G', CacheFileKind::kStructure, host), kDosInvalidDrive);
}

// The cache files are reached by their own call alone: a DOS path of any
// name, in any case, is the drive's own entry.
TEST_F(StructureFileTest, NoDosPathLeadsIntoTheCache) {
  MakeDirs({"SUB"});
  for (const char* name : {"ZOZADUR.DAT", "zozadur.dat", "ZOZADUR.TIM", "ZozaDur.Tim"}) {
    std::string host;
    ASSERT_EQ(DosToHostPath(std::string("C:\\") + name, host), kDosOk);
    EXPECT_EQ(host, Host(name));
    ASSERT_EQ(DosChangeDir("C:\\SUB"), kDosOk);
    ASSERT_EQ(DosToHostPath(std::string("..\\") + name, host), kDosOk);
    EXPECT_EQ(host, Host(name));
    ASSERT_EQ(DosChangeDir("C:\\"), kDosOk);
  }
}

TEST_F(StructureFileTest, TheCacheServicesWorkOnTheCacheFileOnly) {
  const std::string cacheFile = CacheFileOf('C');
  EXPECT_FALSE(DosCacheFileExists(cacheFile));
  ASSERT_EQ(DosWriteCacheFile(cacheFile, "tree", 4), kDosOk);
  EXPECT_EQ(ReadHostFile(cacheFile), "tree");
  struct stat st;
  ASSERT_EQ(stat((cache + "/zav").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(RootEntries(), 0u);  // the drive's root is never written
  EXPECT_TRUE(DosCacheFileExists(cacheFile));

  DosHandle handle = -1;
  ASSERT_EQ(DosOpenCacheFile(cacheFile, handle), kDosOk);
  char text[8] = {};
  size_t done = 0;
  ASSERT_EQ(DosRead(handle, text, sizeof text, done), kDosOk);
  EXPECT_EQ(std::string(text, done), "tree");
  DosClose(handle);
  ASSERT_EQ(DosWriteCacheFile(cacheFile, "new tree", 8), kDosOk);
  EXPECT_EQ(ReadHostFile(cacheFile), "new tree");
  EXPECT_EQ(DosCheckCacheReplaceable(cacheFile), kDosOk);
  SearchRec all;
  EXPECT_EQ(DosFindFirst("C:\\*.*", 0x3F, all), kDosNoMoreFiles);  // not in the real root

  // Nothing but a file straight in the cache folder.
  MakeFile("victim", "the user's");
  for (const std::string& other :
       {Host("victim"), cache + "/zav/../victim", cache + "/zav/", cache + "/zav/..", std::string()}) {
    EXPECT_EQ(DosWriteCacheFile(other, "x", 1), kDosAccessDenied) << other;
    EXPECT_EQ(DosOpenCacheFile(other, handle), kDosAccessDenied) << other;
    EXPECT_FALSE(DosCacheFileExists(other)) << other;
  }
  EXPECT_EQ(ReadHostFile(Host("victim")), "the user's");
}

TEST_F(StructureFileTest, MissingBeforeTheCacheFolderExists) {
  // The folder is made on the first write; until then the file is simply
  // not found, as on a drive that never had one.
  DosHandle handle = -1;
  EXPECT_EQ(DosOpenCacheFile(CacheFileOf('C'), handle), kDosFileNotFound);
  EXPECT_FALSE(DosCacheFileExists(CacheFileOf('C', CacheFileKind::kTimes)));
  EXPECT_FALSE(Exists(cache + "/zav"));
}

// A user's file named as the DOS program named its structure file is a file
// like any other to every DOS service, and the cache file stays as it was.
TEST_F(StructureFileTest, AUsersFileOfThatNameIsAFileLikeAnyOther) {
  MakeFile("ZOZADUR.DAT", "the user's own");
  MakeFile("zozadur.tim", "times of the user");
  const std::string cacheFile = CacheFileOf('C');
  ASSERT_EQ(DosWriteCacheFile(cacheFile, "tree", 4), kDosOk);

  SearchRec rec;
  ASSERT_EQ(DosFindFirst("C:\\ZOZADUR.DAT", 0x23, rec), kDosOk);
  EXPECT_EQ(rec.size, 14u);
  ASSERT_EQ(DosFindFirst("C:\\ZOZADUR.TIM", 0x23, rec), kDosOk);
  EXPECT_EQ(rec.name, "zozadur.tim");
  DosHandle handle = -1;
  ASSERT_EQ(DosOpen("\\ZOZADUR.DAT", kOpenRead, handle), kDosOk);
  EXPECT_EQ(DosFileSize(handle), 14u);
  DosClose(handle);
  ASSERT_EQ(DosCreate("C:\\ZOZADUR.DAT", 0, handle), kDosOk);  // truncated
  DosClose(handle);
  EXPECT_EQ(ReadHostFile(Host("ZOZADUR.DAT")), "");
  ASSERT_EQ(DosRename("C:\\zozadur.tim", "C:\\KEPT.TIM"), kDosOk);
  EXPECT_EQ(ReadHostFile(Host("KEPT.TIM")), "times of the user");
  ASSERT_EQ(DosDelete("C:\\ZOZADUR.DAT"), kDosOk);
  EXPECT_FALSE(Exists(Host("ZOZADUR.DAT")));
  EXPECT_EQ(ReadHostFile(cacheFile), "tree");
}

TEST_F(StructureFileTest, AtomicWriteMakesTheCacheFolders) {
  std::string nested = base + "/new/cache/home";
  setenv("XDG_CACHE_HOME", nested.c_str(), 1);
  ASSERT_EQ(DosWriteCacheFile(CacheFileOf('C'), "t", 1), kDosOk);
  EXPECT_TRUE(Exists(nested + "/zav"));
  struct stat st;
  ASSERT_EQ(stat((nested + "/zav").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(StructureFileTest, DefaultCacheIsUnderHome) {
  unsetenv("XDG_CACHE_HOME");
  setenv("HOME", base.c_str(), 1);
  EXPECT_EQ(CacheFileOf('C').rfind(base + "/.cache/zav/", 0), 0u);
  setenv("XDG_CACHE_HOME", "relative/cache", 1);  // ignored: not absolute
  EXPECT_EQ(CacheFileOf('C').rfind(base + "/.cache/zav/", 0), 0u);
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
    std::string host;
    const bool placed = DosCacheFilePath('C', CacheFileKind::kStructure, host) == kDosOk;
    EXPECT_EQ(placed, !c.xdg.empty()) << c.what;  // no place at all: not even a name for the file
    const int written = placed ? DosWriteCacheFile(host, "t", 1) : kDosPathNotFound;
    EXPECT_EQ(written == kDosOk, c.written) << c.what;
    EXPECT_EQ(Exists(c.xdg + "/zav"), c.written) << c.what;
    EXPECT_FALSE(Exists(home)) << c.what;
  }
}

TEST_F(StructureFileTest, AVeryLongRootStillGetsAValidName) {
  std::string deep = root;
  std::string a = deep, b = deep;
  for (int i = 0; i < 3; ++i) {
    a += "/" + std::string(100, 'a');
    b += "/" + std::string(100, 'a');
  }
  a += "/one";
  b += "/two";
  std::filesystem::create_directories(a);
  std::filesystem::create_directories(b);
  DosSetDriveMap("C=" + a + ";D=" + b);
  std::string ca = CacheFileOf('C');
  std::string cb = CacheFileOf('D');
  EXPECT_NE(ca, cb);
  EXPECT_LE(ca.size() - ca.rfind('/') - 1, kMaxNameBytes);
  ASSERT_EQ(DosWriteCacheFile(CacheFileOf('C'), "a", 1), kDosOk);
  ASSERT_EQ(DosWriteCacheFile(CacheFileOf('D'), "b", 1), kDosOk);
  EXPECT_EQ(ReadHostFile(ca), "a");
  EXPECT_EQ(ReadHostFile(cb), "b");
}

}  // namespace

namespace {

// Saves of the structure file killed or raced: the file is always one
// whole version, and the temporaries that kills leave go with the next save.
class StructureSaveTest : public StructureFileTest {
 protected:
  std::string CacheFolder() { return std::filesystem::path(CacheFileOf('C')).parent_path(); }
  std::vector<std::string> Temporaries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(CacheFolder())) {
      std::string name = entry.path().filename();
      if (name.rfind(".zav-", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static void Save(const std::string& content) {
    ASSERT_EQ(DosWriteCacheFile(CacheFileOf('C'), content.data(), content.size()), kDosOk);
  }
  // A child process that saves content over and over until it is killed
  // (or count times, then ends).
  static pid_t SavingChild(const std::string& content, int count = -1) {
    pid_t child = fork();
    if (child == 0) {
      for (int i = 0; count < 0 || i < count; ++i) {
        if (DosWriteCacheFile(CacheFileOf('C'), content.data(), content.size()) != kDosOk) _exit(1);
      }
      _exit(0);
    }
    return child;
  }
  bool IsOneVersion(const std::vector<std::string>& versions) {
    const std::string now = ReadHostFile(CacheFileOf('C'));
    return std::find(versions.begin(), versions.end(), now) != versions.end();
  }
};

TEST_F(StructureSaveTest, AKilledSaveLeavesTheOldOrTheNewFileAndTheNextSaveClearsUp) {
  const std::string older(1 << 20, 'o'), newer(1 << 20, 'n');
  Save(older);
  std::mt19937 random(16);
  int whole = 0;
  for (int kill = 0; kill < 100; ++kill) {
    pid_t child = SavingChild(newer);
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    ::kill(child, SIGKILL);
    int status = 0;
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
  int heldFd = open(held.c_str(), O_RDONLY);
  ASSERT_EQ(flock(heldFd, LOCK_EX), 0);
  std::ofstream(CacheFolder() + "/.zav-other-name") << "not ours";
  Save(older);
  EXPECT_EQ(Temporaries(), (std::vector<std::string>{".zav-CCCCCC", ".zav-other-name"}));
  close(heldFd);
  EXPECT_EQ(ReadHostFile(CacheFileOf('C')), older);
}

TEST_F(StructureSaveTest, TwoProgramsSavingAtOnceLeaveOneWholeFile) {
  const std::string one(256 * 1024, '1'), two(300 * 1024, '2');
  Save(one);
  pid_t first = SavingChild(one, 40), second = SavingChild(two, 40);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  int failures = 0;
  for (pid_t child : {first, second}) {
    int status = 0;
    waitpid(child, &status, 0);
    failures += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(IsOneVersion({one, two}));
  EXPECT_TRUE(Temporaries().empty());
}

}  // namespace
