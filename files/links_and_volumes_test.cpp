// Ctrl-K, D, M and C among links to folders outside, a link to the host's
// root, link loops, a bind mount and a small file system: each command
// changes what the user chose and nothing else, measured by a digest of
// everything around it taken before and after.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "files/copy_move.h"
#include "files/files_testing.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using files_testing::FileScreen;
using files_testing::HostExists;
using files_testing::ReadHost;

constexpr KeyWord kCtrlK = CtrlKey('K');

// Why the parts on a bind mount and a file system of its own did not run.
constexpr const char* kNoVolumes =
    "the bind mount and tmpfs parts did not run: this host refuses the mounts (needs root and "
    "a mount namespace of its own), or the host layer tells no bind mount apart";

// The links SRC holds beside its one plain file.
const std::vector<std::string> kLinks{"toout", "tofile", "toroot", "self", "loopa", "loopb", "up"};

struct LinksAndVolumesTest : ::testing::Test {
  FileScreen s{{"DST", "OTHER", "SRC/sub/deep", "VOL"}};
  std::unique_ptr<BindMount> bind;
  bool volumes = false;  // the bind mount and both file systems are there

  // Outside the drive: folders that links point to, one of them bound
  // into SRC.  Inside SRC: a file, the links, a subtree, a file system of
  // its own (TMP); VOL is another, as a target.
  void SetUp() override {
    fs::create_directories(Outside() + "/dir");
    WriteHost(Outside() + "/keep.txt", "keep");
    WriteHost(Outside() + "/dir/inner.txt", "inner");
    fs::create_directories(s.base + "/bound");
    WriteHost(s.base + "/bound/bound.txt", "bound");
    s.MakeFile("SRC/file.txt", "plain");
    s.MakeFile("SRC/sub/deep/f", "deep");
    s.MakeFile("OTHER/x", "other");
    fs::create_directory_symlink(Outside(), s.HostPath("SRC/toout"));
    fs::create_symlink(Outside() + "/keep.txt", s.HostPath("SRC/tofile"));
    fs::create_directory_symlink("/", s.HostPath("SRC/toroot"));
    fs::create_symlink("self", s.HostPath("SRC/self"));
    fs::create_symlink("loopb", s.HostPath("SRC/loopa"));
    fs::create_symlink("loopa", s.HostPath("SRC/loopb"));
    fs::create_directory_symlink("..", s.HostPath("SRC/up"));
    fs::create_directories(s.HostPath("SRC/BIND"));
    bind = std::make_unique<BindMount>(s.base + "/bound", s.HostPath("SRC/BIND"));
    fs::create_directories(s.base + "/other");
    DosSetDriveMap("C=" + s.root + ";D=" + s.base + "/other");
    volumes = bind->made && s.MountTmpfs("SRC/TMP", "1m") && s.MountTmpfs("VOL", "1m");
    if (volumes)
      WriteHost(s.HostPath("SRC/TMP/t.txt"), "on its own volume");
    else
      Unmount();  // all or none: a lone mount would change what each case expects
    s.Rescan();
    tree.treeSaved = true;  // nothing asks to save when F3 leaves the drive
  }
  void TearDown() override { Unmount(); }
  void Unmount() {
    for (auto it = s.mounts.rbegin(); it != s.mounts.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
    s.mounts.clear();
    bind.reset();
  }

  static void WriteHost(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string Outside() const { return s.base + "/outside"; }

  // Everything of the temporary folder but the chosen entries (host paths)
  // and the structure files; the folders of
  // other volumes inside the chosen ones are not chosen with them.
  FolderDigest Around(const std::vector<std::string>& chosen) const {
    std::vector<std::string> skipped{s.cache};
    skipped.insert(skipped.end(), chosen.begin(), chosen.end());
    FolderDigest digest = DigestFolder(s.base, skipped);
    if (volumes) {
      for (const auto& [path, what] : DigestFolder(s.HostPath("SRC/TMP"))) digest["TMP" + path] = what;
    }
    return digest;
  }

  // Tags the names in SRC's list (all of them when names is empty).
  void ListAndTag(const std::vector<std::string>& names) {
    s.ListDir("SRC");
    if (names.empty()) ReverseTags(static_cast<int>(FileCount()));
    FileScreen::Tag(names);
  }
  std::vector<std::string> InSrc(const std::vector<std::string>& names) const {
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back(s.HostPath("SRC/" + name));
    return paths;
  }

  // M or C of SRC's links to target (typed on the tree; "" is drive D:),
  // whose host folder is targetHost: each arrives as the same link, and
  // SRC is as it was again afterwards.
  void CarryLinks(char letter, const std::string& target, const std::string& targetHost) {
    SCOPED_TRACE(std::string(1, letter) + " to " + targetHost);
    const std::vector<std::string> moved{"toout", "tofile", "toroot", "self", "loopa", "up"};
    std::vector<std::string> chosen{targetHost};
    if (letter == 'M') {
      for (const std::string& path : InSrc(moved)) chosen.push_back(path);
    }
    // What each link holds, to be found again at the target.
    std::map<std::string, std::string> targets;
    for (const std::string& name : moved) targets[name] = fs::read_symlink(s.HostPath("SRC/" + name));
    const FolderDigest before = Around(chosen);
    ListAndTag(moved);
    if (!target.empty()) {
      HeadlessQueueKey(ExtendedKey(kScanHome));
      HeadlessQueueText(target);
    } else {
      HeadlessQueueKey(ExtendedKey(kScanF3));
      HeadlessQueueKey(U'D');
    }
    HeadlessQueueKey(kKeyEnter);
    // A link shows as a system file: each move of one is confirmed, when the
    // question is asked (the progress box takes keys typed ahead).
    for (size_t i = 0; letter == 'M' && i < moved.size(); ++i)
      HeadlessQueueKeyAt(U'Y', NowMs() + 500 * (i + 1));
    EXPECT_FALSE(TaggedOperation(letter, 1, static_cast<int>(FileCount())));
    EXPECT_EQ(DigestChanges(before, Around(chosen)), "");
    for (const std::string& name : moved) {
      const std::string at = targetHost + "/" + name;
      ASSERT_TRUE(fs::is_symlink(at)) << name << "\n" << s.Seen();
      EXPECT_EQ(fs::read_symlink(at), targets[name]) << name;
      if (letter == 'M') {
        EXPECT_FALSE(HostExists(s.HostPath("SRC/" + name))) << name;
      }
      // Back as they were for the next call.
      fs::remove(at);
      if (letter == 'M') fs::create_symlink(targets[name], s.HostPath("SRC/" + name));
    }
  }
};

// Every link of SRC is listed as a file of its own, the plain file beside.
TEST_F(LinksAndVolumesTest, TheLinksAreListedAsFiles) {
  s.ListDir("SRC");
  std::vector<std::string> expected = kLinks;
  expected.push_back("file.txt");
  for (const std::string& name : expected) {
    bool listed = false;
    for (const FileEntry& e : files.table) listed = listed || e.name == name;
    EXPECT_TRUE(listed) << name << " in " << files_testing::ListedNames();
  }
}

TEST_F(LinksAndVolumesTest, CtrlKTakesTheSubtreeAndNothingBeyondItsLinksOrVolumes) {
  const FolderDigest before = Around({s.HostPath("SRC")});
  s.StartAt("OTHER");
  PlaceCursorAt("C:\\SRC");
  CursorPath();
  HeadlessQueueKey(kCtrlK);
  HeadlessQueueText("yn");
  s.Run({});
  EXPECT_EQ(DigestChanges(before, Around({s.HostPath("SRC")})), "");
  EXPECT_FALSE(HostExists(s.HostPath("SRC/file.txt")));
  EXPECT_FALSE(HostExists(s.HostPath("SRC/sub")));
  for (const std::string& link : kLinks) EXPECT_FALSE(HostExists(s.HostPath("SRC/" + link))) << link;
  EXPECT_EQ(CheckLayout(), "");
  if (!volumes) {
    EXPECT_FALSE(HostExists(s.HostPath("SRC")));
    GTEST_SKIP() << kNoVolumes;
  }
  // The mount points stay, and SRC with them: said so, not hidden.
  EXPECT_TRUE(HostExists(s.HostPath("SRC/BIND/bound.txt")));
  EXPECT_EQ(ReadHost(s.HostPath("SRC/TMP/t.txt")), "on its own volume");
  EXPECT_TRUE(s.Saw("Some entries could not be deleted")) << s.Seen();
  EXPECT_NE(FindNode("C:\\SRC"), nullptr);
}

TEST_F(LinksAndVolumesTest, DDeletesTheLinksThemselves) {
  struct Case {
    const char* what;
    std::vector<std::string> tagged;  // empty: every listed file
  } cases[] = {
      {"one by one", {"toout", "tofile", "toroot", "self", "loopa", "up"}},
      {"all at once", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> chosen = c.tagged.empty() ? kLinks : c.tagged;
    if (c.tagged.empty()) chosen.push_back("file.txt");
    const FolderDigest before = Around(InSrc(chosen));
    ListAndTag(c.tagged);
    HeadlessQueueKey(U'Y');
    EXPECT_FALSE(TaggedOperation('D', 1, static_cast<int>(FileCount())));
    EXPECT_EQ(DigestChanges(before, Around(InSrc(chosen))), "");
    for (const std::string& name : chosen) EXPECT_FALSE(HostExists(s.HostPath("SRC/" + name))) << name;
  }
}

TEST_F(LinksAndVolumesTest, MAndCCarryTheLinksAsLinks) {
  CarryLinks('C', "DST", s.HostPath("DST"));
  CarryLinks('M', "DST", s.HostPath("DST"));
  CarryLinks('M', "", s.base + "/other");
}

// Onto another file system a move is a copy, then the delete.
TEST_F(LinksAndVolumesTest, MCarriesTheLinksAsLinksOntoAnotherFileSystem) {
  if (!volumes) GTEST_SKIP() << kNoVolumes;
  CarryLinks('M', "VOL", s.HostPath("VOL"));
}

// The files listed in a directory on a volume mounted inside the drive are
// the user's to delete, overwrite and move out: only walks keep to the
// drive's own volume.
TEST_F(LinksAndVolumesTest, FilesListedOnAMountedVolumeAreDeletedOverwrittenAndMovedOut) {
  if (!volumes) GTEST_SKIP() << kNoVolumes;
  const std::string tmp = s.HostPath("SRC/TMP");
  struct Case {
    const char* what;
    std::vector<std::string> tagged;  // empty: every listed file
  } deletions[] = {{"one of several", {"a"}}, {"every listed file", {}}};
  for (const Case& c : deletions) {
    SCOPED_TRACE(c.what);
    WriteHost(tmp + "/a", "a");
    WriteHost(tmp + "/b", "b");
    s.ListDir("SRC\\TMP");
    if (c.tagged.empty()) ReverseTags(static_cast<int>(FileCount()));
    FileScreen::Tag(c.tagged);
    HeadlessQueueKey(U'Y');
    EXPECT_FALSE(TaggedOperation('D', 1, static_cast<int>(FileCount())));
    EXPECT_FALSE(HostExists(tmp + "/a"));
    EXPECT_EQ(HostExists(tmp + "/b"), !c.tagged.empty());
  }
  EXPECT_FALSE(s.Saw("Some files could not be deleted")) << s.Seen();

  WriteHost(tmp + "/file.txt", "old");
  ListAndTag({"file.txt"});
  HeadlessQueueKey(ExtendedKey(kScanHome));
  HeadlessQueueText("TMP");
  HeadlessQueueKey(kKeyEnter);
  HeadlessQueueKeyAt(U'Y', NowMs() + 500);
  EXPECT_FALSE(TaggedOperation('C', 1, static_cast<int>(FileCount())));
  EXPECT_TRUE(s.Saw("Confirm overwriting of")) << s.Seen();
  EXPECT_EQ(ReadHost(tmp + "/file.txt"), "plain");

  WriteHost(tmp + "/out.txt", "moving out");
  s.ListDir("SRC\\TMP");
  FileScreen::Tag({"out.txt"});
  HeadlessQueueKey(ExtendedKey(kScanHome));
  HeadlessQueueText("DST");
  HeadlessQueueKey(kKeyEnter);
  EXPECT_FALSE(TaggedOperation('M', 1, static_cast<int>(FileCount())));
  EXPECT_EQ(ReadHost(s.HostPath("DST/out.txt")), "moving out");
  EXPECT_FALSE(HostExists(tmp + "/out.txt"));
  EXPECT_FALSE(s.Saw("access denied")) << s.Seen();
}

// A move off a volume that refuses the deletion of its source (mounted
// read-only) takes the copy back and says why the file stayed.
TEST_F(LinksAndVolumesTest, AMoveWhoseSourceCannotGoLeavesNoCopyAndSaysWhy) {
  if (!volumes) GTEST_SKIP() << kNoVolumes;
  const std::string tmp = s.HostPath("SRC/TMP");
  WriteHost(tmp + "/kept.txt", "kept");
  ASSERT_EQ(mount(nullptr, tmp.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  s.ListDir("SRC\\TMP");
  FileScreen::Tag({"kept.txt"});
  HeadlessQueueKey(ExtendedKey(kScanHome));
  HeadlessQueueText("DST");
  HeadlessQueueKey(kKeyEnter);
  EXPECT_FALSE(TaggedOperation('M', 1, static_cast<int>(FileCount())));
  EXPECT_TRUE(s.Saw("Not moved: kept.txt (write-protected)")) << s.Seen();
  EXPECT_EQ(ReadHost(tmp + "/kept.txt"), "kept");
  EXPECT_FALSE(HostExists(s.HostPath("DST/kept.txt")));
}

// F5 on a mount point, which the tree keeps as a leaf: refused, with nothing
// made on the disk or in the tree.
TEST_F(LinksAndVolumesTest, F5MakesNoDirectoryOnAMountPoint) {
  if (!volumes) GTEST_SKIP() << kNoVolumes;
  for (const char* mountPoint : {"SRC\\TMP", "SRC\\BIND", "VOL"}) {
    SCOPED_TRACE(mountPoint);
    HeadlessRecordScreens(true);  // this case's screens only
    s.StartAt(mountPoint);
    const std::string names = tree_testing::Names();
    const FolderDigest before = Around({});
    HeadlessQueueKey(ExtendedKey(kScanF5));
    s.QueueTyped("new");
    s.Run({});
    EXPECT_TRUE(s.Saw("Unable to create directory on another volume")) << s.Seen();
    EXPECT_EQ(tree_testing::Names(), names);
    EXPECT_EQ(DigestChanges(before, Around({})), "");
    EXPECT_EQ(CheckLayout(), "");
  }
}

// A copy onto links of the same names, answered Y: the links are
// replaced, what they point to stays as it was.
TEST_F(LinksAndVolumesTest, CopyOverLinksReplacesTheLinksNotWhatTheyPointTo) {
  fs::create_symlink(Outside() + "/keep.txt", s.HostPath("DST/file.txt"));
  fs::create_directory_symlink(Outside() + "/dir", s.HostPath("DST/tofile"));
  fs::create_symlink("/etc/passwd", s.HostPath("DST/self"));
  const FolderDigest before = Around({s.HostPath("DST")});
  ListAndTag({"file.txt", "tofile", "self"});
  HeadlessQueueKey(ExtendedKey(kScanHome));
  HeadlessQueueText("DST");
  HeadlessQueueKey(kKeyEnter);
  for (int i = 0; i < 3; ++i) HeadlessQueueKeyAt(U'Y', NowMs() + 500 * (i + 1));
  EXPECT_FALSE(TaggedOperation('C', 1, static_cast<int>(FileCount())));
  EXPECT_EQ(DigestChanges(before, Around({s.HostPath("DST")})), "");
  EXPECT_EQ(ReadHost(s.HostPath("DST/file.txt")), "plain");
  EXPECT_FALSE(fs::is_symlink(s.HostPath("DST/file.txt")));
  EXPECT_EQ(fs::read_symlink(s.HostPath("DST/tofile")), Outside() + "/keep.txt");
  EXPECT_EQ(fs::read_symlink(s.HostPath("DST/self")), "self");
  EXPECT_EQ(ReadHost(Outside() + "/keep.txt"), "keep");
}

}  // namespace
