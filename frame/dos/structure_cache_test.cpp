#include <sys/stat.h>

#include <filesystem>

#include "frame/dos/dos.h"
#include "frame/dos/dos_test_drive.h"

namespace {

class StructureFileTest : public DosDriveTest {
 protected:
  std::string CacheFileOf(const std::string& dosPath) {
    std::string host;
    EXPECT_EQ(DosToHostPath(dosPath, host), kDosOk) << dosPath;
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

TEST_F(StructureFileTest, EachRootHasItsOwnCacheFile) {
  // Roots whose escaped names would meet if '%' were not escaped too.
  MakeDirs({"a/b", "a%2Fb", "x"});
  DosSetDriveMap("C=" + root + ";D=" + Host("a/b") + ";E=" + Host("a%2Fb") + ";F=" + Host("x"));
  std::string c = CacheFileOf("C:\\ZOZADUR.DAT");
  std::string d = CacheFileOf("d:\\zozadur.dat");  // the name in any case
  std::string e = CacheFileOf("E:\\ZozaDur.Dat");
  std::string f = CacheFileOf("F:\\ZOZADUR.DAT");
  for (const std::string& file : {c, d, e, f}) {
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
  EXPECT_EQ(CacheFileOf("C:\\ZOZADUR.DATX"), Host("ZOZADUR.DATX"));
  ASSERT_EQ(DosChangeDir("C:\\SUB"), kDosOk);
  EXPECT_EQ(CacheFileOf("ZOZADUR.DAT"), Host("SUB/ZOZADUR.DAT"));  // relative: not the root
  EXPECT_EQ(CacheFileOf("..\\ZOZADUR.DAT").rfind(cache, 0), 0u);   // resolves to the root
}

TEST_F(StructureFileTest, EveryServiceWorksOnTheCacheFile) {
  DosHandle handle = -1;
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
  ASSERT_EQ(DosRead(handle, text, sizeof text, done), kDosOk);
  EXPECT_EQ(std::string(text, done), "tree");
  DosClose(handle);

  ASSERT_EQ(DosWriteFileAtomic("C:\\ZOZADUR.DAT", "new tree", 8), kDosOk);
  EXPECT_EQ(ReadHostFile(cacheFile), "new tree");
  EXPECT_EQ(RootEntries(), 0u);

  EXPECT_EQ(DosRename("C:\\ZOZADUR.DAT", "C:\\OTHER.DAT"), kDosAccessDenied);
  ASSERT_EQ(DosDelete("C:\\ZOZADUR.DAT"), kDosOk);
  EXPECT_FALSE(Exists(cacheFile));
  EXPECT_EQ(DosFindFirst("C:\\ZOZADUR.DAT", 0x23, rec), kDosNoMoreFiles);
  DosHandle missing = -1;
  EXPECT_EQ(DosOpen("C:\\ZOZADUR.DAT", kOpenRead, missing), kDosFileNotFound);
}

TEST_F(StructureFileTest, MissingBeforeTheCacheFolderExists) {
  // The folder is made on the first write; until then the file is simply
  // not found, as in a root that has none.
  DosHandle handle = -1;
  uint8_t attr = 0;
  EXPECT_EQ(DosOpen("C:\\ZOZADUR.DAT", kOpenReadWrite, handle), kDosFileNotFound);
  EXPECT_EQ(DosGetAttr("C:\\ZOZADUR.DAT", attr), kDosFileNotFound);
  EXPECT_EQ(DosDelete("C:\\ZOZADUR.DAT"), kDosFileNotFound);
  EXPECT_FALSE(Exists(cache + "/zav"));
}

TEST_F(StructureFileTest, ARealFileInTheRootIsNeitherReadNorWritten) {
  MakeFile("ZOZADUR.DAT", "the user's own");
  SearchRec rec;
  EXPECT_EQ(DosFindFirst("C:\\ZOZADUR.DAT", 0x23, rec), kDosNoMoreFiles);
  ASSERT_EQ(DosWriteFileAtomic("C:\\ZOZADUR.DAT", "tree", 4), kDosOk);
  EXPECT_EQ(ReadHostFile(Host("ZOZADUR.DAT")), "the user's own");
}

TEST_F(StructureFileTest, AtomicWriteMakesTheCacheFolders) {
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
  std::string ca = CacheFileOf("C:\\ZOZADUR.DAT");
  std::string cb = CacheFileOf("D:\\ZOZADUR.DAT");
  EXPECT_NE(ca, cb);
  EXPECT_LE(ca.size() - ca.rfind('/') - 1, kMaxNameBytes);
  ASSERT_EQ(DosWriteFileAtomic("C:\\ZOZADUR.DAT", "a", 1), kDosOk);
  ASSERT_EQ(DosWriteFileAtomic("D:\\ZOZADUR.DAT", "b", 1), kDosOk);
  EXPECT_EQ(ReadHostFile(ca), "a");
  EXPECT_EQ(ReadHostFile(cb), "b");
}

}  // namespace
