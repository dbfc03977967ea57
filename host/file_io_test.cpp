/*
 * Runs the DOS-style file calls against a real host folder and compares their error codes and
 * their effects on disk with what a DOS program would expect. The fixture lays out a small tree
 * through host calls; a test then names an entry by its DOS path, such as C:\DIR\FILE, and checks
 * the result by its host path, Host("DIR/FILE"), so a wrong answer from the DOS layer can't hide
 * its own effect. The drive map and each drive's current directory are state behind the calls, so
 * several tests set them first and the order of their steps matters. Special host conditions
 * (links, fifos, other mounts, size limits, permissions) are made on the spot, and a test skips or
 * stops early where the host or the superuser's rights rule them out. A last table checks the
 * translation from errno to DOS codes by itself.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/dos.h"
#include "host/dos_test_drive.h"

namespace {

class FilesTest : public DosDriveTest {
 protected:
  // The base class goes first because the tree is made in the folder it prepares. The tests count
  // on the exact contents: DIR/FILE holds the 7 bytes "content", FULL is a directory that is not
  // empty, EMPTY has no entries, and d2 serves as the root of a second drive.
  void SetUp() override {
    DosDriveTest::SetUp();
    MakeFile("DIR/FILE", "content");
    MakeFile("FULL/X");
    MakeDirs({"EMPTY", "d2"});
  }

  // Reads through the DOS calls, not the host's, so it also checks open, read and close. It makes
  // a single read of at most 64 bytes and cuts the text to the count returned; a longer file would
  // come back shortened. The checks are EXPECTs because gtest's ASSERT macros can't be used in a
  // function that returns a value.
  std::string ReadAll(const std::string& path) {
    DosHandle handle = -1;
    EXPECT_EQ(DosOpen(path, kOpenRead, handle), kDosOk) << path;
    std::string text(64, '\0');
    size_t done = 0;
    EXPECT_EQ(DosRead(handle, text.data(), text.size(), done), kDosOk);
    EXPECT_EQ(DosClose(handle), kDosOk);
    text.resize(done);
    return text;
  }

  // Uses lstat, so a link gives its own mode and not its target's. The mask 07777 keeps the set-id
  // and sticky bits along with the permissions. A failed lstat gives 0, which a check for cleared
  // write bits can't tell from a file without permissions.
  static mode_t ModeOf(const std::string& host) {
    struct stat st;
    return lstat(host.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }

  static int LeftoverTemps(const std::string& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      // rfind with start position 0 can match only at the beginning, so this is a prefix test; the
      // comparison adds 1 or 0 to the count.
      count += entry.path().filename().string().rfind(".zav-", 0) == 0;
    }
    return count;
  }
};

TEST_F(FilesTest, ErrorCodes) {
  struct Case {
    const char* what;
    int err;
    int expected;
  };
  // The open and create rows share this handle, and none of them is expected to succeed, so there
  // is nothing to close afterwards.
  DosHandle handle = -1;
  uint8_t attr = 0;
  // The calls run while the array is being initialized, from top to bottom, and the loop below
  // only compares. Each row is a refusal that must leave the tree as it was, since later rows use
  // the same entries. The codes differ by operation: a missing last name is "file not found" for
  // delete, open, attributes and rename, but "path not found" for removing a directory.
  const Case cases[] = {
      {"mkdir existing", DosMakeDir("C:\\DIR"), kDosAccessDenied},
      {"mkdir over a file", DosMakeDir("C:\\DIR\\FILE"), kDosAccessDenied},
      {"mkdir missing parent", DosMakeDir("C:\\NO\\SUB"), kDosPathNotFound},
      {"mkdir unmapped", DosMakeDir("Q:\\X"), kDosInvalidDrive},
      {"rmdir non-empty", DosRemoveDir("C:\\FULL"), kDosAccessDenied},
      {"rmdir missing", DosRemoveDir("C:\\NONE"), kDosPathNotFound},
      {"rmdir a file", DosRemoveDir("C:\\DIR\\FILE"), kDosPathNotFound},
      {"rmdir the current dir", DosRemoveDir("C:\\"), kDosCurrentDirectory},
      {"delete missing", DosDelete("C:\\DIR\\NONE"), kDosFileNotFound},
      {"delete in missing dir", DosDelete("C:\\NODIR\\X"), kDosPathNotFound},
      {"delete a directory", DosDelete("C:\\EMPTY"), kDosAccessDenied},
      {"open missing", DosOpen("C:\\DIR\\NONE", kOpenRead, handle), kDosFileNotFound},
      {"open in missing dir", DosOpen("C:\\NODIR\\F", kOpenRead, handle), kDosPathNotFound},
      {"open a directory", DosOpen("C:\\DIR", kOpenRead, handle), kDosAccessDenied},
      {"open unmapped", DosOpen("Q:\\F", kOpenRead, handle), kDosInvalidDrive},
      {"create in missing dir", DosCreate("C:\\NODIR\\F", 0, handle), kDosPathNotFound},
      {"create over a directory", DosCreate("C:\\DIR", 0, handle), kDosAccessDenied},
      {"attr of missing", DosGetAttr("C:\\DIR\\NONE", attr), kDosFileNotFound},
      {"attr in missing dir", DosGetAttr("C:\\NODIR\\NONE", attr), kDosPathNotFound},
      {"rename missing", DosRename("C:\\DIR\\NONE", "C:\\DIR\\Y"), kDosFileNotFound},
      {"rename into missing dir", DosRename("C:\\DIR\\FILE", "C:\\NODIR\\FILE"), kDosPathNotFound},
      {"rename onto existing", DosRename("C:\\FULL\\X", "C:\\DIR\\FILE"), kDosAccessDenied},
      {"rename dir onto existing", DosRename("C:\\EMPTY", "C:\\FULL"), kDosAccessDenied},
      {"rename into its own subtree", DosRename("C:\\FULL", "C:\\FULL\\IN"), kDosAccessDenied},
      {"close a bad handle", DosClose(-1), kDosInvalidHandle},
  };
  // The label is printed on a mismatch, because by now the failing call itself is no longer
  // visible.
  for (const Case& c : cases) EXPECT_EQ(c.err, c.expected) << c.what;
  EXPECT_EQ(ReadHostFile(Host("DIR/FILE")), "content");  // the refused rename kept both
  EXPECT_TRUE(Exists(Host("FULL/X")));
}

TEST_F(FilesTest, MakeRemoveAndRenameDirectories) {
  // The name has a space, lower case and two accented letters in UTF-8, none of which fits a
  // classic 8.3 name. The escape \xa9 ends before the "t" only because "t" is no hex digit; a
  // letter from a to f there would be read as part of it.
  ASSERT_EQ(DosMakeDir("C:\\NEW dir \xc3\xa9t\xc3\xa9"), kDosOk);
  EXPECT_TRUE(std::filesystem::is_directory(Host("NEW dir \xc3\xa9t\xc3\xa9")));
  ASSERT_EQ(DosRename("C:\\NEW dir \xc3\xa9t\xc3\xa9", "C:\\DIR\\MOVED"), kDosOk);
  EXPECT_TRUE(std::filesystem::is_directory(Host("DIR/MOVED")));
  // Renaming onto an existing name is refused elsewhere, so this pins the exception: a target that
  // differs from its source only in case must not count as another entry in the way.
  ASSERT_EQ(DosRename("C:\\DIR\\MOVED", "C:\\DIR\\moved"), kDosOk);  // case only
  EXPECT_TRUE(std::filesystem::is_directory(Host("DIR/moved")));
  ASSERT_EQ(DosRemoveDir("C:\\DIR\\moved"), kDosOk);
  EXPECT_FALSE(Exists(Host("DIR/moved")));
}

TEST_F(FilesTest, RemovingACurrentDirectoryIsRefused) {
  // Two drives are needed because each keeps a current directory of its own.
  DosSetDriveMap("C=" + root + ";D=" + Host("d2"));
  ASSERT_EQ(DosChangeDir("C:\\EMPTY"), kDosOk);
  ASSERT_EQ(DosChangeDir("D:\\"), kDosOk);  // C:'s directory is still current for C:
  EXPECT_EQ(DosRemoveDir("C:\\EMPTY"), kDosCurrentDirectory);
  EXPECT_TRUE(Exists(Host("EMPTY")));
  // The same call gives kDosCurrentDirectory in ErrorCodes, where C: stands at its root. Here C:
  // stands in EMPTY, so the refusal comes from the path being a root.
  EXPECT_EQ(DosRemoveDir("C:\\"), kDosAccessDenied);  // a root, though not current
  // Moving C: out of EMPTY is what lifts the refusal: the same removal that failed above now
  // succeeds.
  ASSERT_EQ(DosChangeDir("C:\\"), kDosOk);
  EXPECT_EQ(DosRemoveDir("C:\\EMPTY"), kDosOk);
}

TEST_F(FilesTest, RenameStaysOnItsDrive) {
  DosSetDriveMap("C=" + root + ";D=" + Host("d2"));  // D: lies inside C:
  // Both paths lie in one host folder tree, so a plain host rename could do this move. The refusal
  // therefore has to come from comparing the drives, not from the host reporting different
  // devices.
  EXPECT_EQ(DosRename("C:\\DIR\\FILE", "D:\\FILE"), kDosNotSameDevice);
  EXPECT_TRUE(Exists(Host("DIR/FILE")));
  EXPECT_FALSE(Exists(Host("d2/FILE")));
}

TEST_F(FilesTest, LinksAreNeverFollowedIntoDeletion) {
  ASSERT_EQ(symlink(Host("FULL").c_str(), Host("LINKDIR").c_str()), 0);
  ASSERT_EQ(symlink(Host("DIR/FILE").c_str(), Host("LINKFILE").c_str()), 0);
  // A link to a directory gets the same answer as a plain file does when removed as a directory.
  EXPECT_EQ(DosRemoveDir("C:\\LINKDIR"), kDosPathNotFound);
  EXPECT_TRUE(Exists(Host("LINKDIR")));
  ASSERT_EQ(DosDelete("C:\\LINKDIR"), kDosOk);  // a link is a file
  EXPECT_FALSE(Exists(Host("LINKDIR")));
  // Deleting the link must take away just the link; the directory it pointed to keeps its
  // contents.
  EXPECT_TRUE(Exists(Host("FULL/X")));
  ASSERT_EQ(DosDelete("C:\\LINKFILE"), kDosOk);
  EXPECT_EQ(ReadHostFile(Host("DIR/FILE")), "content");
}

// A link is a file, so a path through one names nothing: no change goes
// through it, also when a stale tree still holds a directory there.
TEST_F(FilesTest, NothingGoesThroughALinkOnTheWay) {
  // SUB and X do exist behind the link. Without them the calls below could report "path not found"
  // simply because the names were missing, and would prove nothing about the link.
  MakeDirs({"FULL/SUB"});
  ASSERT_EQ(symlink(Host("FULL").c_str(), Host("LINK").c_str()), 0);
  DosHandle handle = -1;
  uint8_t attr = 0;
  int64_t time = 0;
  SearchRec rec;
  struct Case {
    const char* what;
    int err;
  };
  // Every row expects the same code, so the table holds only label and result. The calls run in
  // the order written, and a change that got through the link would show in the host checks after
  // the loop.
  const Case cases[] = {
      {"delete", DosDelete("C:\\LINK\\X")},
      {"remove a directory", DosRemoveDir("C:\\LINK\\SUB")},
      {"make a directory", DosMakeDir("C:\\LINK\\NEW")},
      {"create", DosCreate("C:\\LINK\\X", 0, handle)},
      {"open for writing", DosOpen("C:\\LINK\\X", kOpenWrite, handle)},
      {"open for reading and writing", DosOpen("C:\\LINK\\X", kOpenReadWrite, handle)},
      {"write atomically", DosWriteFileAtomic("C:\\LINK\\X", "x", 1)},
      {"set the attributes", DosSetAttr("C:\\LINK\\X", kAttrReadOnly)},
      {"rename out of it", DosRename("C:\\LINK\\X", "C:\\DIR\\X")},
      {"rename into it", DosRename("C:\\DIR\\FILE", "C:\\LINK\\FILE")},
      // Nor does a look: a folder swapped for a link after the scan would
      // show and hand over what lies outside the tree.
      {"open for reading", DosOpen("C:\\LINK\\X", kOpenRead, handle)},
      {"the attributes", DosGetAttr("C:\\LINK\\X", attr)},
      {"the list", DosFindFirst("C:\\LINK\\*.*", 0x3F, rec)},
      {"the list of a folder below", DosFindFirst("C:\\LINK\\SUB\\*.*", 0x3F, rec)},
      {"the time of the link", DosDirTime("C:\\LINK", time)},
      {"the time of a folder below", DosDirTime("C:\\LINK\\SUB", time)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.err, kDosPathNotFound) << c.what;
  EXPECT_TRUE(Exists(Host("FULL/X")));
  EXPECT_TRUE(Exists(Host("FULL/SUB")));
  EXPECT_FALSE(Exists(Host("FULL/NEW")));
  EXPECT_FALSE(Exists(Host("FULL/FILE")));
  // X starts out empty, so text here would mean that the atomic write of "x" had reached it.
  EXPECT_EQ(ReadHostFile(Host("FULL/X")), "");
  // A cleared owner write bit would mean that setting the read-only attribute had gone through the
  // link.
  EXPECT_EQ(ModeOf(Host("FULL/X")) & S_IWUSR, static_cast<mode_t>(S_IWUSR));
  // The same file opens by its direct path, which shows that the link caused the refusals and not
  // the file.
  EXPECT_EQ(ReadAll("C:\\FULL\\X"), "");
}

TEST_F(FilesTest, WritingNeverGoesThroughTheLinkItself) {
  ASSERT_EQ(symlink(Host("DIR/FILE").c_str(), Host("link").c_str()), 0);
  DosHandle handle = -1;
  // A link as the last name gives "access denied", unlike a link on the way, which gives "path not
  // found". Reading through such a last link is allowed, as OnlyRegularFilesOpen checks.
  EXPECT_EQ(DosOpen("C:\\link", kOpenWrite, handle), kDosAccessDenied);
  EXPECT_EQ(DosOpen("C:\\link", kOpenReadWrite, handle), kDosAccessDenied);
  EXPECT_EQ(ReadHostFile(Host("DIR/FILE")), "content");
}

// A fifo would block the program (here a reader is waiting, so it would
// not: it would simply be written to).
TEST_F(FilesTest, CreateRefusesWhatIsNoRegularFile) {
  ASSERT_EQ(mkfifo(Host("fifo").c_str(), 0644), 0);
  // O_NONBLOCK lets the read end open at once although there is no writer yet.
  int reader = open(Host("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  DosHandle handle = -1;
  EXPECT_EQ(DosCreate("C:\\fifo", 0, handle), kDosAccessDenied);
  char byte;
  // A result of 0 means that no writer has the fifo open, and -1 that one has but sent nothing.
  // Only a positive count would show that data went into it.
  EXPECT_LE(read(reader, &byte, 1), 0);
  close(reader);
  struct stat st;
  // The fifo must still be there as a fifo; replacing it with a new regular file, as create does
  // with a link, would be wrong here.
  ASSERT_EQ(lstat(Host("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// No directory on another file system than the drive's root is removed;
// a file there, named by the user, goes.  /dev/shm is a mount of its own on
// most hosts.
TEST_F(FilesTest, NoDirectoryOnAnotherVolumeIsRemovedButAFileNamedThereGoes) {
  struct stat rootStat, shmStat;
  // The test needs /dev/shm to have another device number than the root and to be writable;
  // otherwise the refusal below would have a different cause or the setup would fail.
  if (stat("/", &rootStat) != 0 || stat("/dev/shm", &shmStat) != 0 ||
      rootStat.st_dev == shmStat.st_dev || access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no writable /dev/shm on a volume of its own";
  }
  // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char folder[] = "/dev/shm/zav-test-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string other = folder;
  std::filesystem::create_directories(other + "/SUB");
  std::ofstream(other + "/F") << "kept";
  // Mapping C: to the host's root puts the other volume below the drive, so that one DOS path
  // crosses from one file system to the next.
  DosSetDriveMap("C=/");
  std::string dos = "C:" + other;
  // Turns the host path into a DOS path: /dev/shm/zav-test-abc123 becomes
  // C:\dev\shm\zav-test-abc123.
  for (char& c : dos) c = c == '/' ? '\\' : c;
  EXPECT_EQ(DosRemoveDir(dos + "\\SUB"), kDosAccessDenied);
  EXPECT_TRUE(Exists(other + "/SUB"));
  EXPECT_EQ(DosDelete(dos + "\\F"), kDosOk);
  EXPECT_FALSE(Exists(other + "/F"));
  // The folder was made directly in /dev/shm, so the test removes it itself. The checks since its
  // creation are EXPECTs, so a failed one still gets here.
  std::filesystem::remove_all(other);
}

// A bind mount of the drive's own file system is another volume too: no
// directory in it, nor the mount itself, is removed; the files named or
// chosen in it go.
TEST_F(FilesTest, NoDirectoryOfABindMountIsRemovedButItsChosenFilesGo) {
  MakeFile("OUTSIDE/F", "named");
  MakeFile("OUTSIDE/G", "chosen");
  MakeFile("OUTSIDE/H", "not chosen");
  MakeDirs({"OUTSIDE/SUB", "MOUNT"});
  // A bind mount reports the same device number as its source, so comparing st_dev can't tell the
  // two apart; the refusals below need a check of the mount itself.
  BindMount bind(Host("OUTSIDE"), Host("MOUNT"));
  if (!bind.made) GTEST_SKIP() << BindMount::kNotMade;
  DosSetDriveMap("C=" + root);  // the root's mount as the new namespace numbers it
  EXPECT_EQ(DosRemoveDir("C:\\MOUNT\\SUB"), kDosAccessDenied);
  EXPECT_EQ(DosRemoveDir("C:\\MOUNT"), kDosAccessDenied);
  EXPECT_EQ(DosDelete("C:\\MOUNT\\F"), kDosOk);
  int deleted = 0, failed = 0;
  // F is already gone, so the pattern meets G, H and the directory SUB, and the filter accepts
  // only G. That gives deleted = 1, and failed = 0 because a name the filter turns down is no
  // failure.
  EXPECT_EQ(DosDeleteMatching("C:\\MOUNT", "*.*", deleted, failed,
                              [](std::string_view name) { return name == "G"; }),
            kDosOk);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(failed, 0);
  // The results are looked up in OUTSIDE, which shows the same entries as the mount without going
  // through it.
  EXPECT_FALSE(Exists(Host("OUTSIDE/F")));
  EXPECT_FALSE(Exists(Host("OUTSIDE/G")));
  EXPECT_TRUE(Exists(Host("OUTSIDE/H")));
  EXPECT_TRUE(Exists(Host("OUTSIDE/SUB")));
}

TEST_F(FilesTest, ReadOnlyFilesAreProtectedAsOnDos) {
  ASSERT_EQ(DosSetAttr("C:\\DIR\\FILE", kAttrReadOnly | kAttrArchive), kDosOk);
  uint8_t attr = 0;
  ASSERT_EQ(DosGetAttr("C:\\DIR\\FILE", attr), kDosOk);
  EXPECT_EQ(attr, kAttrReadOnly | kAttrArchive);
  // The read-only attribute is kept as a mode without any write bit, for owner, group and others
  // alike.
  EXPECT_EQ(ModeOf(Host("DIR/FILE")) & 0222, 0u);
  DosHandle handle = -1;
  // On a POSIX host, deleting depends on the folder's permissions and not on the file's, and the
  // superuser may write to a read-only file. The DOS layer must therefore check the attribute
  // itself, which is why this test needs no skip for the superuser.
  EXPECT_EQ(DosDelete("C:\\DIR\\FILE"), kDosAccessDenied);
  EXPECT_EQ(DosOpen("C:\\DIR\\FILE", kOpenWrite, handle), kDosAccessDenied);
  EXPECT_EQ(DosOpen("C:\\DIR\\FILE", kOpenReadWrite, handle), kDosAccessDenied);
  EXPECT_EQ(DosCreate("C:\\DIR\\FILE", 0, handle), kDosAccessDenied);
  EXPECT_EQ(DosWriteFileAtomic("C:\\DIR\\FILE", "x", 1), kDosAccessDenied);
  EXPECT_EQ(ReadAll("C:\\DIR\\FILE"), "content");
  // Leaving kAttrReadOnly out makes the file writable again, and then the delete that was refused
  // above succeeds.
  ASSERT_EQ(DosSetAttr("C:\\DIR\\FILE", kAttrArchive), kDosOk);
  ASSERT_EQ(DosGetAttr("C:\\DIR\\FILE", attr), kDosOk);
  EXPECT_EQ(attr, kAttrArchive);
  EXPECT_EQ(DosDelete("C:\\DIR\\FILE"), kDosOk);
}

TEST_F(FilesTest, SetAttrRefusesVolumeAndDirectoryOnAFile) {
  EXPECT_EQ(DosSetAttr("C:\\DIR\\FILE", kAttrVolume), kDosAccessDenied);
  EXPECT_EQ(DosSetAttr("C:\\DIR\\FILE", kAttrDirectory), kDosAccessDenied);
  // On a directory the directory bit only states what is already so, and is accepted; on a file it
  // would change the kind of the entry.
  EXPECT_EQ(DosSetAttr("C:\\DIR", kAttrDirectory), kDosOk);
  EXPECT_EQ(DosSetAttr("C:\\DIR\\NONE", 0), kDosFileNotFound);
}

TEST_F(FilesTest, CreateWriteReadAndTimes) {
  DosHandle handle = -1;
  ASSERT_EQ(DosCreate("C:\\DIR\\FILE", 0, handle), kDosOk);  // truncates
  size_t done = 0;
  ASSERT_EQ(DosWrite(handle, "new text", 8, done), kDosOk);
  EXPECT_EQ(done, 8u);
  EXPECT_EQ(DosFileSize(handle), 8u);
  // Packs a DOS date and time: year since 1980 from bit 25, month from 21, day from 16, hour from
  // 11, minute from 5, and seconds halved in the low five bits. Here that is 9 March 2019,
  // 08:07:06, or 0x4E6940E3. The final 3 stands for 6 seconds; an odd second could not come back
  // unchanged.
  uint32_t stamp = ((2019u - 1980) << 25) | (3u << 21) | (9u << 16) | (8u << 11) | (7u << 5) | 3u;
  // Set after the write, because writing updates the modification time and would replace the
  // stamp.
  ASSERT_EQ(DosSetFileTime(handle, stamp), kDosOk);
  ASSERT_EQ(DosClose(handle), kDosOk);
  EXPECT_EQ(ReadAll("C:\\DIR\\FILE"), "new text");
  ASSERT_EQ(DosOpen("C:\\DIR\\FILE", kOpenRead, handle), kDosOk);
  uint32_t read = 0;
  ASSERT_EQ(DosGetFileTime(handle, read), kDosOk);
  EXPECT_EQ(read, stamp);
  char byte = 0;
  // A read of zero bytes succeeds with a count of 0, just like a read at the end of the file.
  ASSERT_EQ(DosRead(handle, &byte, 0, done), kDosOk);
  EXPECT_EQ(done, 0u);
  DosClose(handle);

  // The host checks permissions when a file is opened, so a handle obtained at creation can go on
  // writing even though the file's mode has no write bit.
  ASSERT_EQ(DosCreate("C:\\DIR\\RO", kAttrReadOnly, handle), kDosOk);
  ASSERT_EQ(DosWrite(handle, "abc", 3, done), kDosOk);  // the handle still writes
  DosClose(handle);
  EXPECT_EQ(ModeOf(Host("DIR/RO")) & 0222, 0u);
  EXPECT_EQ(ReadHostFile(Host("DIR/RO")), "abc");
}

// A copy that cannot have its source's owner (an ordinary user's copy of
// another's file) loses the set-id bits, which would give that owner's
// rights to whoever runs it; the other bits are kept.
TEST_F(FilesTest, SetIdBitsGoWithAnOwnerThatIsNotKept) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser keeps every owner";
  DosHandle handle = -1;
  ASSERT_EQ(DosCreate("C:\\DIR\\COPY", 0, handle), kDosOk);
  FileStamp stamp;
  // 06750 is set-user-id (04000) and set-group-id (02000) on top of 0750. The owner is an id other
  // than the caller's, which an ordinary user can't give a file away to. Both set-id bits must go,
  // although the group is the caller's own, and the call still reports success.
  stamp.permissions = 06750;
  stamp.owner = getuid() + 1;
  stamp.group = getgid();
  EXPECT_EQ(DosSetFileStamp(handle, stamp), kDosOk);
  DosClose(handle);
  EXPECT_EQ(ModeOf(Host("DIR/COPY")) & 07777, 0750u);
}

// The host's copy goes a part at a time from both positions on, says 0 at
// the end, and refuses what it cannot copy so that the caller reads and
// writes instead.
TEST_F(FilesTest, CopyRangeInParts) {
  DosHandle in = -1, out = -1;
  ASSERT_EQ(DosOpen("C:\\DIR\\FILE", kOpenRead, in), kDosOk);
  ASSERT_EQ(DosCreate("C:\\DIR\\COPY", 0, out), kDosOk);
  size_t done = 0;
  // DIR/FILE has 7 bytes, so asking for 4, 100 and 100 gives 4, 3 and 0. Each call continues where
  // both handles stand, and a short count is no error.
  ASSERT_EQ(DosCopyRange(in, out, 4, done), kDosOk);
  EXPECT_EQ(done, 4u);
  ASSERT_EQ(DosCopyRange(in, out, 100, done), kDosOk);
  EXPECT_EQ(done, 3u);
  ASSERT_EQ(DosCopyRange(in, out, 100, done), kDosOk);
  EXPECT_EQ(done, 0u);
  DosClose(in);
  DosClose(out);
  EXPECT_EQ(ReadAll("C:\\DIR\\COPY"), "content");

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  ASSERT_EQ(DosCreate("C:\\DIR\\COPY", 0, out), kDosOk);
  // The raw pipe descriptor is passed as a DosHandle. The pipe is empty with its write end open,
  // so an attempt to read from it would wait; the call has to refuse it instead.
  EXPECT_EQ(DosCopyRange(pipeEnds[0], out, 100, done), kDosInvalidFunction);
  EXPECT_EQ(done, 0u);
  DosClose(out);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

// A tree deeper than the folders kept open on the way down goes all the
// same, read-only files and links included (what a link points to stays);
// a drive's current directory inside stays with its ancestors.
TEST_F(FilesTest, DeleteTreeDepthFirstAtAnyDepth) {
  std::string deep = "TREE";
  // Builds TREE/L0/L1/.../L69, 70 nested levels with a file in each, so that every level has
  // something to delete before its directory can go.
  for (int i = 0; i < 70; ++i) {
    deep += "/L" + std::to_string(i);
    MakeFile(deep + "/f");
  }
  MakeFile("TREE/L0/ro");
  ASSERT_EQ(chmod(Host("TREE/L0/ro").c_str(), 0444), 0);
  // Links to both a directory and a file are put in the tree: following the first would empty DIR,
  // which the check of DIR/FILE below would show.
  ASSERT_EQ(symlink(Host("DIR").c_str(), Host("TREE/L0/L1/dirlink").c_str()), 0);
  ASSERT_EQ(symlink(Host("DIR/FILE").c_str(), Host("TREE/filelink").c_str()), 0);
  EXPECT_TRUE(DosDeleteTree("C:\\TREE"));
  EXPECT_FALSE(Exists(Host("TREE")));
  EXPECT_EQ(ReadHostFile(Host("DIR/FILE")), "content");
  EXPECT_TRUE(DosDeleteTree("C:\\TREE"));  // not there: nothing left behind

  MakeFile("KEEP/IN/USE/f");
  MakeFile("KEEP/OTHER/f");
  ASSERT_EQ(DosChangeDir("C:\\KEEP\\IN"), kDosOk);
  // False means that something was left behind, yet the deletion does not stop there: USE below
  // the current directory and OTHER beside it are gone, while KEEP and KEEP/IN remain.
  EXPECT_FALSE(DosDeleteTree("C:\\KEEP"));
  EXPECT_TRUE(Exists(Host("KEEP/IN")));
  EXPECT_FALSE(Exists(Host("KEEP/IN/USE")));
  EXPECT_FALSE(Exists(Host("KEEP/OTHER")));
  ASSERT_EQ(DosChangeDir("C:\\"), kDosOk);
}

TEST_F(FilesTest, OpenModes) {
  DosHandle handle = -1;
  ASSERT_EQ(DosOpen("C:\\DIR\\FILE", kOpenReadWrite, handle), kDosOk);
  size_t done = 0;
  ASSERT_EQ(DosWrite(handle, "C", 1, done), kDosOk);
  DosClose(handle);
  // One byte written at the start changes "content" to "Content"; the rest shows that opening for
  // reading and writing does not truncate, as creating does.
  EXPECT_EQ(ReadHostFile(Host("DIR/FILE")), "Content");  // written in place
  ASSERT_EQ(DosOpen("C:\\DIR\\FILE", kOpenRead, handle), kDosOk);
  // Only failure is required here, not a particular code.
  EXPECT_NE(DosWrite(handle, "x", 1, done), kDosOk);
  DosClose(handle);
}

TEST_F(FilesTest, OnlyRegularFilesOpen) {
  ASSERT_EQ(mkfifo(Host("fifo").c_str(), 0644), 0);  // would block a plain open
  DosHandle handle = -1;
  EXPECT_EQ(DosOpen("C:\\fifo", kOpenRead, handle), kDosAccessDenied);
  ASSERT_EQ(symlink(Host("DIR/FILE").c_str(), Host("link").c_str()), 0);
  EXPECT_EQ(ReadAll("C:\\link"), "content");  // reading goes through a link
}

TEST_F(FilesTest, CreateReplacesALinkInsteadOfWritingThroughIt) {
  ASSERT_EQ(symlink(Host("DIR/FILE").c_str(), Host("link").c_str()), 0);
  DosHandle handle = -1;
  ASSERT_EQ(DosCreate("C:\\link", 0, handle), kDosOk);
  size_t done = 0;
  DosWrite(handle, "mine", 4, done);
  DosClose(handle);
  EXPECT_EQ(ReadHostFile(Host("DIR/FILE")), "content");
  struct stat st;
  // lstat is needed: stat would follow a link that was still there and report its regular target,
  // so the check would pass either way.
  ASSERT_EQ(lstat(Host("link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadHostFile(Host("link")), "mine");
}

// ---- Atomic replacement ----------------------------------------------------------

TEST_F(FilesTest, AtomicWriteReplacesAndKeepsTheMode) {
  // Replacing a file brings in a new one with a mode of its own, so the old mode has to be carried
  // over. 0640 makes a loss visible where a common default such as 0644 would not.
  chmod(Host("DIR/FILE").c_str(), 0640);
  ASSERT_EQ(DosWriteFileAtomic("C:\\DIR\\FILE", "replaced", 8), kDosOk);
  EXPECT_EQ(ReadHostFile(Host("DIR/FILE")), "replaced");
  EXPECT_EQ(ModeOf(Host("DIR/FILE")), 0640u);
  // Covers two edges at once: the target does not exist yet, and there is no data to write.
  ASSERT_EQ(DosWriteFileAtomic("C:\\DIR\\NEWFILE", "", 0), kDosOk);
  EXPECT_TRUE(Exists(Host("DIR/NEWFILE")));
  EXPECT_EQ(LeftoverTemps(Host("DIR")), 0);
  EXPECT_EQ(DosWriteFileAtomic("C:\\NODIR\\F", "x", 1), kDosPathNotFound);
  EXPECT_EQ(DosWriteFileAtomic("C:\\EMPTY", "x", 1), kDosAccessDenied);
}

// A write that fails half-way (here: beyond the file-size limit, which holds
// for the superuser too) leaves the old file and no temporary behind.
TEST_F(FilesTest, FailedAtomicWriteKeepsTheOldFile) {
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  // Writing past the limit raises SIGXFSZ, whose default action ends the process. With the signal
  // ignored, the write fails with an error that can be checked.
  auto oldSignal = signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered, to 4096 bytes against 65536 to be written. The hard limit
  // stays, so an ordinary user may raise the soft one again.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string big(64 * 1024, 'b');
  int err = DosWriteFileAtomic("C:\\DIR\\FILE", big.data(), big.size());
  // The limit and the signal action hold for the whole process, so both are put back before any
  // check can fail and print.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldSignal);
  EXPECT_EQ(err, kDosDiskFull);
  EXPECT_EQ(ReadHostFile(Host("DIR/FILE")), "content");
  EXPECT_EQ(LeftoverTemps(Host("DIR")), 0);
}

TEST_F(FilesTest, AtomicWriteIntoAReadOnlyFolderKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
  // The file itself stays writable. The refusal comes from the folder, in which a replacement
  // can't be created without write permission.
  chmod(Host("DIR").c_str(), 0555);
  EXPECT_EQ(DosWriteFileAtomic("C:\\DIR\\FILE", "x", 1), kDosAccessDenied);
  // Write permission comes back before the last check, since without it the folder's entries can't
  // be removed later.
  chmod(Host("DIR").c_str(), 0755);
  EXPECT_EQ(ReadHostFile(Host("DIR/FILE")), "content");
}

// What the atomic write would refuse for its permissions, asked beforehand.
TEST_F(FilesTest, CheckReplaceableAsksWhatTheAtomicWriteWouldRefuse) {
  EXPECT_EQ(DosCheckReplaceable("C:\\DIR\\FILE"), kDosOk);
  // A name that does not exist yet counts as replaceable, as long as its folder can take a new
  // file.
  EXPECT_EQ(DosCheckReplaceable("C:\\DIR\\NEWFILE"), kDosOk);
  EXPECT_EQ(DosCheckReplaceable("C:\\EMPTY"), kDosAccessDenied);
  EXPECT_EQ(DosCheckReplaceable("C:\\"), kDosAccessDenied);
  chmod(Host("DIR/FILE").c_str(), 0444);
  EXPECT_EQ(DosCheckReplaceable("C:\\DIR\\FILE"), kDosAccessDenied);
  // The same file is put to both calls so that the advance answer and the real write are seen to
  // agree.
  EXPECT_EQ(DosWriteFileAtomic("C:\\DIR\\FILE", "x", 1), kDosAccessDenied);
  // Returns instead of skipping, because the checks above hold for the superuser too and should
  // count.
  if (geteuid() == 0) return;  // the superuser writes into read-only folders
  chmod(Host("DIR").c_str(), 0555);
  EXPECT_EQ(DosCheckReplaceable("C:\\DIR\\NEWFILE"), kDosAccessDenied);
  chmod(Host("DIR").c_str(), 0755);
}

// ---- Error mapping -----------------------------------------------------------------

TEST(DosErrorFromErrnoTest, Table) {
  // forPath is the caller's context: the same ENOENT means a missing file when it is false and a
  // missing directory on the way when it is true.
  struct Case {
    int err;
    bool forPath;
    int expected;
  };
  // EROFS is listed once by its constant and once as 150, which ties kDosWriteProtect to that
  // number. By the same sum, ENOMEDIUM is 150 + 2 and EIO is 150 + 12.
  const Case cases[] = {
      {0, false, kDosOk},
      {ENOENT, false, kDosFileNotFound},    {ENOENT, true, kDosPathNotFound},
      {ENOTDIR, false, kDosPathNotFound},   {ENAMETOOLONG, false, kDosPathNotFound},
      {EACCES, false, kDosAccessDenied},    {EPERM, false, kDosAccessDenied},
      {EEXIST, true, kDosAccessDenied},     {ENOTEMPTY, true, kDosAccessDenied},
      {EROFS, false, kDosWriteProtect},     {EXDEV, false, kDosNotSameDevice},
      {ENOSPC, false, kDosDiskFull},        {EMFILE, false, kDosTooManyOpenFiles},
      {EBADF, false, kDosInvalidHandle},    {ENOMEM, false, kDosNotEnoughMemory},
      // Critical errors: 150 plus the critical-error code.
      {EROFS, false, 150},                  {ENOMEDIUM, false, 152},
      {EIO, false, 162},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorFromErrno(c.err, c.forPath), c.expected) << strerror(c.err);
  }
}

}  // namespace
