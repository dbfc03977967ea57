/*
 * Runs copies and moves against real directories on the host, driving them by keys queued before
 * the operation starts and then checking the files, the screen text and the cursor. A test makes
 * its files, lists SRC, tags what it needs, queues the keys that pick the target and lets
 * TaggedOperation use them up, so the keys must match the order of the tree exactly. Answers to
 * questions asked once files are being handled go through Later instead. Tests that must look
 * inside a running copy fill the global watch and hook LookAtTheCopy into the keyboard polls that
 * the copy makes between two parts.
 */
#include "files/copy_move.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "files/files_testing.h"

namespace {

using files_testing::FileScreen;
using files_testing::HostExists;
using files_testing::ReadHost;
using files_testing::StatOf;

// The last index for TaggedOperation and ReverseTags, which count files from 1; it follows the
// latest ListDir, so call it after listing.
int Count() { return static_cast<int>(FileCount()); }

// Keys of a prompt that comes once the operation runs (keys typed ahead of
// the first file are dropped).
void Later(const std::vector<KeyWord>& keys) {
  // Only the first key carries a time, half a second ahead; the others line up after it. keys must
  // not be empty.
  HeadlessQueueKeyAt(keys[0], NowMs() + 500);
  for (size_t i = 1; i < keys.size(); ++i) HeadlessQueueKey(keys[i]);
}

// The tree is C:\ with DST, SMALL (when made) and SRC below; the window is on
// SRC, so Up goes to the directory above it.
constexpr KeyWord kUp = ExtendedKey(kScanUp);

// Every test starts from a fresh tree in which SRC holds the single file f; other files are made
// by the test before it calls ListDir.
struct CopyMoveTest : ::testing::Test {
  FileScreen s{{"DST", "SRC"}};
  void SetUp() override { s.MakeFile("SRC/f", "contents"); }
};

// With the target equal to the source CopyOne asks for a name per file, and leaving that prompt
// skips just this file without noting a failure.
TEST_F(CopyMoveTest, CopyIntoItsOwnDirectoryAsksForNewNames) {
  s.MakeFile("SRC/g", "other");
  s.ListDir("SRC");
  ReverseTags(Count());
  HeadlessQueueKey(kKeyEnter);  // the target: SRC itself
  // f: a typed letter starts a new name; g: Esc skips it.
  Later({U'c', U'o', U'p', U'y', kKeyEnter, kKeyEsc});
  EXPECT_FALSE(TaggedOperation('C', 1, Count()));
  EXPECT_TRUE(s.Saw("Choose target directory")) << s.Seen();
  EXPECT_TRUE(s.Saw("Hit new name: "));
  EXPECT_EQ(ReadHost(s.HostPath("SRC/copy")), "contents");
  // The entries are f, g and copy: the skipped g produced no second file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s.HostPath("SRC")), {}), 3);
}

TEST_F(CopyMoveTest, CopyOntoAnExistingFileKeepsTimeAndPermissions) {
  s.MakeFile("DST/f", "old");
  chmod(s.HostPath("SRC/f").c_str(), 0640);
  // UTIME_OMIT leaves the access time alone. The nanoseconds are set as well, so a copy that kept
  // whole seconds only would fail below.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {981173106, 123456789}};
  utimensat(AT_FDCWD, s.HostPath("SRC/f").c_str(), times, 0);
  // N has to come first: it needs the old file still there, while Y replaces it. The checks after
  // the loop then see the copy made by Y.
  for (KeyWord answer : {U'N', U'Y'}) {
    s.ListDir("SRC");
    HeadlessQueueKey(kUp);
    HeadlessQueueKey(kKeyEnter);
    Later({answer});
    EXPECT_FALSE(TaggedOperation('C', 1, Count()));
    EXPECT_TRUE(s.Saw("Confirm overwriting of ")) << s.Seen();
    EXPECT_EQ(ReadHost(s.HostPath("DST/f")), answer == U'N' ? "old" : "contents");
  }
  const struct stat copy = StatOf(s.HostPath("DST/f"));
  EXPECT_EQ(copy.st_mode & 07777, 0640u);
  EXPECT_EQ(copy.st_mtim.tv_sec, 981173106);
  EXPECT_EQ(copy.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(session.workPath, "C:\\SRC");  // the cursor is back on the source
}

TEST_F(CopyMoveTest, EscInTheTargetChoiceCopiesNothing) {
  s.ListDir("SRC");
  HeadlessQueueKey(kUp);
  HeadlessQueueKey(kKeyEsc);
  // True tells that the choice was abandoned; the tests that do choose a target expect false, even
  // when the operation fails later.
  EXPECT_TRUE(TaggedOperation('C', 1, Count()));
  EXPECT_FALSE(HostExists(s.HostPath("DST/f")));
  EXPECT_EQ(session.workPath, "C:\\SRC");
  // The request is drawn in row screenRows - 4, which is 21 on a screen of 25 rows. After the
  // choice the plain separator must be back there.
  EXPECT_NE(ReadScreen(80, 21, 1).find("────────"), std::string::npos);
  EXPECT_EQ(ReadScreen(80, 21, 1).find("Choose"), std::string::npos);
}

// Both letters end in CopyFile here. The move first tries to rename, is told that SMALL is another
// file system and falls back to MoveByCopy, which deletes the source only after a complete copy.
TEST_F(CopyMoveTest, AFullFileSystemLeavesNoPartialCopyAndAMoveKeepsItsSource) {
  if (!s.MountTmpfs("SMALL", "64k")) GTEST_SKIP() << "cannot mount a small file system here";
  s.Rescan();
  // 200 KiB cannot fit into 64 KiB, so a write fails with the disk full and the copy is dropped.
  s.MakeFile("SRC/big", std::string(200 * 1024, 'b'));
  for (char letter : {'C', 'M'}) {
    s.ListDir("SRC");
    FileScreen::Tag({"big"});
    HeadlessQueueKey(kUp);  // SMALL
    HeadlessQueueKey(kKeyEnter);
    EXPECT_FALSE(TaggedOperation(letter, 1, Count()));
    EXPECT_FALSE(HostExists(s.HostPath("SMALL/big"))) << letter;
    EXPECT_EQ(ReadHost(s.HostPath("SRC/big")).size(), 200u * 1024) << letter;
    EXPECT_TRUE(s.Saw(letter == 'C' ? "Not copied: big (disk full)" : "Not moved: big (disk full)"))
        << s.Seen();
  }
}

TEST_F(CopyMoveTest, ASignalToEndStopsTheCopyAndRemovesThePartialTarget) {
  // Three parts of 1 MiB. CopyStretch looks for the signal before each part and reports a write
  // error, upon which CopyFile drops the copy.
  s.MakeFile("SRC/big", std::string(3 << 20, 'b'));
  s.ListDir("SRC");
  FileScreen::Tag({"big"});
  HeadlessQueueKey(kUp);  // DST
  HeadlessQueueKey(kKeyEnter);
  const PendingEndSignal term(SIGTERM);
  EXPECT_FALSE(TaggedOperation('C', 1, Count()));
  EXPECT_FALSE(HostExists(s.HostPath("DST/big")));
  EXPECT_EQ(ReadHost(s.HostPath("SRC/big")).size(), 3u << 20);
}

// What a test sees while a copy is under way: each time the copy looks at
// the keyboard, the mode of the copy being written (the first time it is
// open) and whether something stands under the watched target's name
// meanwhile, and Esc typed once there if asked.
struct CopyWatch {
  std::string target;
  bool typeEsc = false;
  mode_t modeMeanwhile = 0;
  // Set at the first sighting, so that the mode is taken and Esc typed once per run.
  bool seen = false;
  // Unlike the mode this is checked at every poll that finds the copy open, and one sighting is
  // enough to set it.
  bool namedMeanwhile = false;
};
// Global because the poll hook takes no arguments. Assign it anew before each run: that also
// clears what the run before has seen.
CopyWatch watch;

// Whether st is a file of the target's folder, or one with no name.
bool InTheTargetFolder(const struct stat& st) {
  // A file without a name has no link to find in any folder, so it is accepted without knowing
  // where it lies.
  if (st.st_nlink == 0) return true;
  const std::filesystem::path folder = std::filesystem::path(watch.target).parent_path();
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // lstat keeps a link from standing for the file it points to. The device is compared too,
    // since inode numbers are unique only within one file system.
    struct stat named {};
    if (lstat(entry.path().c_str(), &named) == 0 && named.st_ino == st.st_ino &&
        named.st_dev == st.st_dev)
      return true;
  }
  return false;
}

// The file the program has open for writing in the target's folder, named
// or not: the copy being written.
bool FindTheCopy(struct stat& copy) {
  // Starts after the standard streams; fcntl fails on numbers that are not open, which skips them.
  // copy is overwritten by each fstat and means something only when the result is true.
  for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) continue;
    if (fstat(fd, &copy) == 0 && S_ISREG(copy.st_mode) && InTheTargetFolder(copy)) return true;
  }
  return false;
}

void LookAtTheCopy() {
  struct stat st {};
  if (!FindTheCopy(st)) return;
  struct stat named {};
  // This comes before the return on seen, so that a name appearing after the first part is noticed
  // too.
  if (lstat(watch.target.c_str(), &named) == 0) watch.namedMeanwhile = true;
  if (watch.seen) return;
  watch.seen = true;
  watch.modeMeanwhile = st.st_mode & 07777;
  // Queued from inside the poll, Esc reaches the copy only when it is already under way and stops
  // it between parts.
  if (watch.typeEsc) HeadlessQueueKey(kKeyEsc);
}

constexpr size_t kMiB = 1 << 20;  // the copy buffer's size: one part

TEST_F(CopyMoveTest, TheBarMovesAfterEveryPartOfAFile) {
  // Four parts of 1 MiB make steps of 25 %. PartDone reads the keys, and so refreshes the screen,
  // only while more is to come, hence the three figures below.
  s.MakeFile("SRC/big", std::string(4 * kMiB, 'b'));
  s.ListDir("SRC");
  FileScreen::Tag({"big"});
  HeadlessQueueKey(kUp);  // DST
  HeadlessQueueKey(kKeyEnter);
  EXPECT_FALSE(TaggedOperation('C', 1, Count()));
  for (const char* shown : {"Done :  25 %", "Done :  50 %", "Done :  75 %"})
    EXPECT_TRUE(s.Saw(shown)) << shown << s.Seen();
}

TEST_F(CopyMoveTest, EscBetweenPartsStopsTheCopyAndRemovesThePartialTarget) {
  const std::string other = s.base + "/other";
  std::filesystem::create_directories(other);
  // D: is a folder beside the root of C:. MoveOne compares the drive letters alone, so the move
  // goes through a copy even if the host could rename.
  DosSetDriveMap("C=" + s.root + ";D=" + other);
  struct Case {
    char letter;
    std::vector<KeyWord> choice;
    std::string targetDir;
  };
  const Case cases[] = {
      {'C', {kUp, kKeyEnter}, s.HostPath("DST")},
      {'M', {ExtendedKey(kScanF3), U'D', kKeyEnter}, other},  // across drives
  };
  for (const Case& c : cases) {
    s.MakeFile("SRC/big1", std::string(4 * kMiB, '1'));
    s.MakeFile("SRC/big2", std::string(4 * kMiB, '2'));
    s.ListDir("SRC");
    FileScreen::Tag({"big1", "big2"});
    for (KeyWord key : c.choice) HeadlessQueueKey(key);
    // The second value is typeEsc; the remaining fields return to their defaults.
    watch = {c.targetDir + "/big1", true};
    HeadlessWatchKeyPolls(LookAtTheCopy);
    EXPECT_FALSE(TaggedOperation(c.letter, 1, Count()));
    HeadlessWatchKeyPolls(nullptr);
    EXPECT_TRUE(watch.seen) << c.letter;
    EXPECT_FALSE(HostExists(c.targetDir + "/big1")) << c.letter;
    // Stopping in big1 ends the whole operation, so big2 is never begun.
    EXPECT_FALSE(HostExists(c.targetDir + "/big2")) << c.letter;
    EXPECT_EQ(ReadHost(s.HostPath("SRC/big1")).size(), 4 * kMiB) << c.letter;
    EXPECT_TRUE(HostExists(s.HostPath("SRC/big2"))) << c.letter;
    // An interrupted copy does not count as failed, so no line about a file not copied or not
    // moved may show.
    EXPECT_FALSE(s.Saw("Not ")) << s.Seen();
    EXPECT_FALSE(s.Saw("Done : 100 %")) << s.Seen();
  }
}

// Nor does it stand under its name before it is complete: a kill then
// would leave a part that looks whole.
TEST_F(CopyMoveTest, NoOneElseCanReadACopyWhileItIsWritten) {
  struct Case {
    mode_t source, meanwhile;
  };
  // While written, the copy has only the owner's bits of its source: 0644 & 0700 gives 0600, and
  // 0444 gives 0400. The full mode comes with the stamp, before the copy is put in place.
  for (const Case c : {Case{0644, 0600}, Case{0640, 0600}, Case{0444, 0400}}) {
    // The copy of the round before would bring up the overwrite question and set namedMeanwhile.
    std::filesystem::remove(s.HostPath("DST/big"));
    // Two parts are the least that give a poll in the middle; after the last part the keyboard is
    // not read.
    s.MakeFile("SRC/big", std::string(2 * kMiB, 'b'));
    chmod(s.HostPath("SRC/big").c_str(), c.source);
    s.ListDir("SRC");
    FileScreen::Tag({"big"});
    HeadlessQueueKey(kUp);  // DST
    HeadlessQueueKey(kKeyEnter);
    watch = {s.HostPath("DST/big")};
    HeadlessWatchKeyPolls(LookAtTheCopy);
    EXPECT_FALSE(TaggedOperation('C', 1, Count()));
    HeadlessWatchKeyPolls(nullptr);
    EXPECT_TRUE(watch.seen);
    EXPECT_EQ(watch.modeMeanwhile, c.meanwhile) << std::oct << c.source;
    EXPECT_FALSE(watch.namedMeanwhile);
    EXPECT_EQ(StatOf(s.HostPath("DST/big")).st_mode & 07777, c.source);
  }
}

// A copy that replaces a file and fails, on a full disk or by Esc, keeps
// the file it was to replace: the old one goes only once the copy is
// complete.  (A move within the drive renames: it is stopped by no Esc.)
TEST_F(CopyMoveTest, AReplacingCopyThatFailsKeepsTheOldFile) {
  // Without the mount only the full disk cases are left out; the Esc case still runs, and the skip
  // is reported at the end.
  const bool mounted = s.MountTmpfs("SMALL", "64k");
  if (mounted) s.Rescan();
  struct Case {
    char letter;
    bool fullDisk;  // else Esc during the copy
  };
  for (const Case c : {Case{'C', true}, Case{'M', true}, Case{'C', false}}) {
    if (c.fullDisk && !mounted) continue;
    SCOPED_TRACE(std::string(1, c.letter) + (c.fullDisk ? " full disk" : " Esc"));
    const std::string dir = c.fullDisk ? "SMALL" : "DST";
    s.MakeFile("SRC/big", std::string(c.fullDisk ? 200 * 1024 : 4 * kMiB, 'b'));
    s.MakeFile(dir + "/big", "old");
    s.ListDir("SRC");
    FileScreen::Tag({"big"});
    HeadlessQueueKey(kUp);  // SMALL, or DST
    // A mounted SMALL lies between DST and SRC, so DST is then two steps up.
    if (mounted && !c.fullDisk) HeadlessQueueKey(kUp);  // DST, above SMALL
    HeadlessQueueKey(kKeyEnter);
    Later({U'Y'});
    watch = {s.HostPath(dir + "/big"), !c.fullDisk};
    HeadlessWatchKeyPolls(LookAtTheCopy);
    EXPECT_FALSE(TaggedOperation(c.letter, 1, Count()));
    HeadlessWatchKeyPolls(nullptr);
    EXPECT_TRUE(s.Saw("Confirm overwriting of ")) << s.Seen();
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of contents.
    EXPECT_TRUE(ReadHost(s.HostPath(dir + "/big")) == "old");
    EXPECT_EQ(ReadHost(s.HostPath("SRC/big")).size(), c.fullDisk ? 200u * 1024 : 4 * kMiB);
  }
  if (!mounted) GTEST_SKIP() << "a full disk needs a small file system, not mountable here";
}

TEST_F(CopyMoveTest, HolesStayHolesInTheCopy) {
  // A little data between two holes, or before one up to the end.
  struct Case {
    const char* name;
    off_t data;
  };
  constexpr off_t kSize = 16 * kMiB;
  // For the first case CopySparse passes the hole up to 4 MiB, copies the stretch of data there
  // and leaves the rest to DosSetFileSize. The second case has no hole in front and tests the tail
  // alone.
  for (const Case c : {Case{"middle", 4 * kMiB}, Case{"start", 0}}) {
    const std::string source = s.HostPath(std::string("SRC/") + c.name);
    const int fd = open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Writing beyond the end of an empty file leaves a hole before the data; ftruncate then adds
    // the one behind it.
    ASSERT_EQ(pwrite(fd, "data", 4, c.data), 4);
    ASSERT_EQ(ftruncate(fd, kSize), 0);
    close(fd);
    // As many blocks as bytes means that the holes were filled in, and there is nothing to test.
    if (StatOf(source).st_blocks * 512 >= kSize)
      GTEST_SKIP() << "this file system keeps no holes";
    s.ListDir("SRC");
    FileScreen::Tag({c.name});
    HeadlessQueueKey(kUp);  // DST
    HeadlessQueueKey(kKeyEnter);
    EXPECT_FALSE(TaggedOperation('C', 1, Count()));
    const std::string copy = s.HostPath(std::string("DST/") + c.name);
    EXPECT_EQ(StatOf(copy).st_size, kSize) << c.name;
    EXPECT_LE(StatOf(copy).st_blocks, StatOf(source).st_blocks) << c.name;
    // Filled with x so that bytes which were not read cannot pass for the zeros of a hole.
    std::string contents(static_cast<size_t>(kSize), 'x');
    std::ifstream(copy, std::ios::binary).read(contents.data(), kSize);
    EXPECT_EQ(contents.substr(static_cast<size_t>(c.data), 4), "data") << c.name;
    EXPECT_EQ(contents.find_first_not_of('\0'), static_cast<size_t>(c.data)) << c.name;
  }
}

TEST_F(CopyMoveTest, ACopyKeepsItsOwnerWithTheSetIdBitsAndALinkItsOwnTime) {
  // The superuser's copy keeps another's owner and group; anyone's keeps
  // those of the user's own file.
  const bool root = geteuid() == 0;
  const uid_t owner = root ? 65534 : getuid();
  const std::string tool = s.HostPath("SRC/tool"), link = s.HostPath("SRC/link");
  s.MakeFile("SRC/tool", "#!/bin/sh\n");
  const gid_t group = root ? 65534 : StatOf(tool).st_gid;
  // The owner is set before the mode, because chown may clear the set-id bits of an executable
  // file.
  ASSERT_EQ(chown(tool.c_str(), owner, group), 0);
  ASSERT_EQ(chmod(tool.c_str(), 06750), 0);
  std::filesystem::create_symlink("tool", link);
  const struct timespec times[2] = {{0, UTIME_OMIT}, {981173106, 123456789}};
  // AT_SYMLINK_NOFOLLOW stamps the link itself; without it the time would go to tool.
  ASSERT_EQ(utimensat(AT_FDCWD, link.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  if (root) {
    ASSERT_EQ(lchown(link.c_str(), owner, group), 0);
  }
  s.ListDir("SRC");
  FileScreen::Tag({"tool", "link"});
  HeadlessQueueKey(kUp);  // DST
  HeadlessQueueKey(kKeyEnter);
  EXPECT_FALSE(TaggedOperation('C', 1, Count()));
  for (const char* name : {"DST/tool", "DST/link"}) {
    const struct stat copy = StatOf(s.HostPath(name));
    EXPECT_EQ(copy.st_uid, owner) << name;
    EXPECT_EQ(copy.st_gid, group) << name;
  }
  EXPECT_EQ(StatOf(s.HostPath("DST/tool")).st_mode & 07777, 06750u);
  const struct stat copiedLink = StatOf(s.HostPath("DST/link"));
  EXPECT_TRUE(S_ISLNK(copiedLink.st_mode));
  EXPECT_EQ(copiedLink.st_mtim.tv_sec, 981173106);
  EXPECT_EQ(copiedLink.st_mtim.tv_nsec, 123456789);
}

TEST_F(CopyMoveTest, MoveWithinTheDriveAndIntoItsOwnDirectory) {
  s.MakeFile("SRC/.secret", "s");
  s.ListDir("SRC");
  FileScreen::Tag({".secret"});
  HeadlessQueueKey(kUp);
  HeadlessQueueKey(kKeyEnter);
  // MoveOne asks before moving a hidden or system file, and a name with a leading dot counts as
  // hidden.
  Later({U'N'});
  EXPECT_FALSE(TaggedOperation('M', 1, Count()));
  EXPECT_TRUE(s.Saw("Confirm moving of ")) << s.Seen();
  EXPECT_TRUE(HostExists(s.HostPath("SRC/.secret")));
  s.ListDir("SRC");
  ReverseTags(Count());
  HeadlessQueueKey(kUp);
  HeadlessQueueKey(kKeyEnter);
  // Both files are tagged now but one answer is enough: f is not hidden, and DST holds nothing to
  // overwrite.
  Later({U'Y'});
  EXPECT_FALSE(TaggedOperation('M', 1, Count()));
  EXPECT_TRUE(HostExists(s.HostPath("DST/.secret")));
  EXPECT_EQ(ReadHost(s.HostPath("DST/f")), "contents");
  EXPECT_FALSE(HostExists(s.HostPath("SRC/f")));
  // Into its own directory: nothing happens.
  s.MakeFile("SRC/stay", "x");
  s.ListDir("SRC");
  HeadlessQueueKey(kKeyEnter);
  EXPECT_FALSE(TaggedOperation('M', 1, Count()));
  EXPECT_EQ(ReadHost(s.HostPath("SRC/stay")), "x");
}

TEST_F(CopyMoveTest, MoveAcrossFileSystemsOfOneDrive) {
  if (!s.MountTmpfs("MNT", "1m")) GTEST_SKIP() << "cannot mount a file system here";
  s.Rescan();
  s.ListDir("SRC");
  HeadlessQueueKey(kUp);  // MNT
  HeadlessQueueKey(kKeyEnter);
  // Source and target share the letter C, so MoveOne tries a rename first; kDosNotSameDevice then
  // sends it to MoveByCopy.
  EXPECT_FALSE(TaggedOperation('M', 1, Count()));
  EXPECT_EQ(ReadHost(s.HostPath("MNT/f")), "contents");
  EXPECT_FALSE(HostExists(s.HostPath("SRC/f")));
}

TEST_F(CopyMoveTest, TheSourceFollowsARenameDuringTheTargetChoice) {
  for (char letter : {'C', 'M'}) {
    // The copy round renames SRC to NEW and the move round renames it back, so each begins with
    // the name the other left. ChooseTarget hands the new path back through source; with the old
    // one the files would not be found.
    const std::string renamed = letter == 'C' ? "NEW" : "SRC";
    s.ListDir(letter == 'C' ? "SRC" : "NEW");
    HeadlessQueueKey(ExtendedKey(kScanF4));
    HeadlessQueueKey(MakeKey(0x15, 0x19));  // Ctrl-Y empties the field
    HeadlessQueueText(renamed);
    HeadlessQueueKey(kKeyEnter);
    HeadlessQueueKey(kUp);  // DST
    HeadlessQueueKey(kKeyEnter);
    EXPECT_FALSE(TaggedOperation(letter, 1, Count()));
    EXPECT_EQ(ReadHost(s.HostPath("DST/f")), "contents") << letter << s.Seen();
    EXPECT_FALSE(s.Saw(letter == 'C' ? "Not copied" : "Not moved")) << s.Seen();
    EXPECT_EQ(session.workPath, "C:\\" + renamed);
    // The copy leaves f in the renamed directory, the move takes it away.
    EXPECT_EQ(HostExists(s.HostPath(renamed + "/f")), letter == 'C');
    // Otherwise the move round would stop at the overwrite question.
    std::filesystem::remove(s.HostPath("DST/f"));
  }
}

TEST_F(CopyMoveTest, F3TakesTheFilesToAnotherDriveAndTheTreeComesBack) {
  const std::string other = s.base + "/other";
  std::filesystem::create_directories(other);
  DosSetDriveMap("C=" + s.root + ";D=" + other);
  s.ListDir("SRC");
  HeadlessQueueKey(ExtendedKey(kScanF3));
  HeadlessQueueKey(U'D');        // the drive list selects D at once
  HeadlessQueueKey(kKeyEnter);   // D:\ is the target
  EXPECT_FALSE(TaggedOperation('M', 1, Count()));
  EXPECT_EQ(ReadHost(other + "/f"), "contents");
  EXPECT_FALSE(HostExists(s.HostPath("SRC/f")));
  // The choice ended on D:, so PickTargetOnTree has to bring back the tree of C: before the cursor
  // can return to SRC.
  EXPECT_EQ(session.treeDrive, "C:");
  EXPECT_EQ(session.workPath, "C:\\SRC");
  EXPECT_EQ(PathOfNode(tree.cursorNode), "C:\\SRC");
}

TEST_F(CopyMoveTest, LinksAreCopiedAndMovedAsLinks) {
  s.MakeFile("outside", "not to be touched");
  std::filesystem::create_symlink("../outside", s.HostPath("SRC/link"));
  s.ListDir("SRC");
  FileScreen::Tag({"link"});
  HeadlessQueueKey(kUp);
  HeadlessQueueKey(kKeyEnter);
  EXPECT_FALSE(TaggedOperation('C', 1, Count()));
  ASSERT_TRUE(std::filesystem::is_symlink(s.HostPath("DST/link")));
  // The link's text is copied as it stands, relative path included, and not the contents of the
  // file it leads to.
  EXPECT_EQ(std::filesystem::read_symlink(s.HostPath("DST/link")), "../outside");
  s.ListDir("SRC");
  FileScreen::Tag({"link"});
  // Answers the question of the deletion below, which must remove the link and leave the file it
  // points to.
  HeadlessQueueKey(U'Y');
  EXPECT_FALSE(TaggedOperation('D', 1, Count()));
  EXPECT_FALSE(HostExists(s.HostPath("SRC/link")));
  EXPECT_EQ(ReadHost(s.HostPath("outside")), "not to be touched");
}

TEST(CopyOnto, TheSameFileUnderAnotherDriveLetterIsNeverDeleted) {
  FileScreen s({"SRC"});
  s.MakeFile("SRC/f", "precious");
  // D:\f and C:\SRC\f are one file here, yet the two directory paths differ as text, so CopyOne
  // does not take it for a copy into its own directory and asks for no new name.
  DosSetDriveMap("C=" + s.root + ";D=" + s.root + "/SRC");
  s.ListDir("SRC");
  FileOperation op;
  op.letter = 'C';
  op.source = "C:\\SRC";
  op.target = "D:\\";
  op.buffer.resize(4096);
  CopyOne(op, "f");
  EXPECT_EQ(ReadHost(s.HostPath("SRC/f")), "precious");
  // The refusal is noted as a failure of this file, with kSameFile as its reason.
  EXPECT_EQ(op.failures.count, 1);
  EXPECT_EQ(op.failures.firstError, kSameFile);
}

}  // namespace
