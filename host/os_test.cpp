// What each operating system's file gives, held to one behaviour: the
// same cases pass on the Linux build and on the portable one.
#include "host/os.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "host/dos_test_drive.h"

namespace {

namespace fs = std::filesystem;

class OsTest : public DosDriveTest {
 protected:
  int OpenRoot() const { return open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }
};

// Every entry once, "." and ".." among them, each of the type the folder
// gives or unknown; a folder read to its end gives nothing more.
TEST_F(OsTest, ListFolderVisitsEveryEntryOnceWithItsType) {
  MakeDirs({"SUB"});
  MakeFile("file");
  fs::create_symlink("missing", Host("link"));
  ASSERT_EQ(mkfifo(Host("fifo").c_str(), 0600), 0);
  const std::map<std::string, ListedType> expected{
      {".", ListedType::kDirectory},  {"..", ListedType::kDirectory},
      {"SUB", ListedType::kDirectory}, {"file", ListedType::kFile},
      {"link", ListedType::kOther},   {"fifo", ListedType::kOther}};
  const int fd = OpenRoot();
  ASSERT_GE(fd, 0);
  std::map<std::string, ListedType> listed;
  int visits = 0;
  ASSERT_EQ(ListFolder(fd, [&](const char* name, ListedType type) {
              listed[name] = type;
              ++visits;
            }), 0);
  EXPECT_EQ(visits, static_cast<int>(expected.size()));
  for (const auto& [name, type] : expected) {
    ASSERT_EQ(listed.count(name), 1u) << name;
    if (listed[name] != ListedType::kUnknown) {
      EXPECT_EQ(listed[name], type) << name;
    }
  }
  visits = 0;
  EXPECT_EQ(ListFolder(fd, [&](const char*, ListedType) { ++visits; }), 0);
  EXPECT_EQ(visits, 0);
  close(fd);
}

// A name taken by any entry, a link to nothing included, is never replaced.
TEST_F(OsTest, RenameNoReplaceLeavesATakenNameAsItIs) {
  MakeFile("from", "moved");
  MakeFile("file", "kept");
  MakeDirs({"dir"});
  fs::create_symlink("missing", Host("dangling"));
  const int fd = OpenRoot();
  ASSERT_GE(fd, 0);
  for (const char* taken : {"file", "dir", "dangling"}) {
    EXPECT_EQ(OsRenameNoReplace(fd, "from", fd, taken), EEXIST) << taken;
    EXPECT_EQ(ReadHostFile(Host("from")), "moved") << taken;
  }
  EXPECT_EQ(ReadHostFile(Host("file")), "kept");
  EXPECT_EQ(fs::read_symlink(Host("dangling")), "missing");
  EXPECT_EQ(OsRenameNoReplace(fd, "from", fd, "free"), 0);
  EXPECT_EQ(ReadHostFile(Host("free")), "moved");
  EXPECT_FALSE(Exists(Host("from")));
  EXPECT_EQ(OsRenameNoReplace(fd, "from", fd, "again"), ENOENT);
  close(fd);
}

// Walking down never goes through a link unless told to.
TEST_F(OsTest, FolderToReachFollowsALastLinkOnlyWhenTold) {
  MakeDirs({"SUB"});
  fs::create_directory_symlink("SUB", Host("link"));
  const int fd = OpenRoot();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(OsOpenFolderToReach(fd, "link", false), -1);
  const int followed = OsOpenFolderToReach(fd, "link", true);
  EXPECT_GE(followed, 0);
  if (followed >= 0) close(followed);
  close(fd);
}

// Where the host does not tell the program's path, the name it was started
// by finds it: from the current directory with a slash, else along PATH
// (an empty entry is the current directory; a file that is not executable
// is passed over).
TEST_F(OsTest, ProgramPathFromTheNameItWasStartedBy) {
  if (!OsProgramPath("").empty()) GTEST_SKIP() << "this host tells the program's path itself";
  MakeFile("bin/zav", "#!/bin/sh\n");
  MakeFile("plain/zav", "not a program");
  ASSERT_EQ(chmod(Host("bin/zav").c_str(), 0755), 0);
  const std::string savedPath = Saved("PATH");
  setenv("PATH", (Host("plain") + ":" + Host("bin")).c_str(), 1);
  EXPECT_EQ(OsProgramPath("zav"), Host("bin/zav"));
  EXPECT_EQ(OsProgramPath("./bin/zav"), Host("bin/zav"));
  EXPECT_EQ(OsProgramPath("nowhere"), "");
  setenv("PATH", ":/nonexistent", 1);
  ASSERT_EQ(chdir(Host("bin").c_str()), 0);
  EXPECT_EQ(OsProgramPath("zav"), Host("bin/zav"));
  ASSERT_EQ(chdir(root.c_str()), 0);
  setenv("PATH", savedPath.c_str(), 1);
}

// The mode changes on the entry checked alone: never through a link, never
// on an entry that took the checked one's name, and also on a file its
// owner may not read, a folder and a fifo.
TEST_F(OsTest, ChangeEntryModeActsOnTheCheckedEntryAlone) {
  MakeDirs({"SUB"});
  MakeFile("file");
  MakeFile("other");
  MakeFile("unreadable");
  chmod(Host("unreadable").c_str(), 0200);
  ASSERT_EQ(mkfifo(Host("fifo").c_str(), 0600), 0);
  fs::create_symlink("other", Host("link"));
  struct Case {
    const char* name;
    const char* checked;  // the entry whose record the caller holds
    int failure;
  };
  const Case cases[] = {{"file", "file", 0},
                        {"SUB", "SUB", 0},
                        {"fifo", "fifo", 0},
                        {"unreadable", "unreadable", 0},
                        {"file", "other", ENOENT},
                        {"link", "other", ELOOP}};
  const int fd = OpenRoot();
  ASSERT_GE(fd, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct stat checked, before, after;
    ASSERT_EQ(lstat(Host(c.checked).c_str(), &checked), 0);
    ASSERT_EQ(stat(Host(c.name).c_str(), &before), 0);  // through a link: what it points to
    EXPECT_EQ(OsChangeEntryMode(fd, c.name, checked, 0640), c.failure);
    ASSERT_EQ(stat(Host(c.name).c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, c.failure == 0 ? 0640u : before.st_mode & 07777);
  }
  close(fd);
}

}  // namespace
