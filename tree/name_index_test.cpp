#include "tree/name_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "screen/text.h"
#include "tree/tree_testing.h"

using namespace tree_testing;

namespace {

namespace fs = std::filesystem;

// The structure file holds bytes; the index is made from it as a jump
// would make it.
void WriteStructure(const Bytes& bytes) {
  ASSERT_EQ(DosWriteCacheFile(StructureFilePath(), bytes.data(), bytes.size()), kDosOk);
  ASSERT_TRUE(RefreshNameIndex());
}

std::vector<std::string> IndexPaths(const NameIndex& index) {
  std::vector<std::string> paths;
  for (uint32_t e = 0; e < index.count; ++e) paths.push_back(IndexDosPath(index, e));
  return paths;
}

std::vector<std::string> TreePaths() {
  std::vector<std::string> paths;
  for (DirNode* node = tree.treeRoot; node; node = node->next) paths.push_back(PathOfNode(node));
  return paths;
}

std::vector<std::string> Matching(const NameIndex& index, std::string_view upperPrefix) {
  std::vector<std::string> paths;
  const auto [first, last] = IndexPrefixRange(index, upperPrefix);
  for (uint32_t pos = first; pos < last; ++pos) paths.push_back(IndexDosPath(index, index.sorted[pos].entry));
  std::sort(paths.begin(), paths.end());
  return paths;
}

struct NameIndexTest : ::testing::Test {
  void SetUp() override {
    session.treeDrive = "C:";
    session.workPath = "C:\\";
  }
  TreeDrive drive;
};

// The index holds exactly the directories, in exactly the order, that the
// tree read from the same file holds: damage ends both alike, and a record
// that is no directory leaves both without it.
TEST_F(NameIndexTest, HoldsWhatTheReaderTakesFromTheFile) {
  Bytes damaged = OutlineBytes({"DOS", "UTIL", " A", " B", "WIN"});
  damaged[13] = '/';  // "WIN" becomes "W/N": damage from there on
  Bytes noDirectory = OutlineBytes({"DOS", "UTIL", " A"});
  noDirectory[4] = 0x20;  // DOS loses its directory bit
  Bytes cut = OutlineBytes({"DOS", "UTIL"});
  cut.resize(7);  // UTIL's record runs past the end
  const Bytes cases[] = {
      OutlineBytes({"DOS", "UTIL", " A", " B", "WIN"}),
      OutlineBytes({"src", " zav", "  doc", " web", "Src2", " zav"}),
      damaged,
      noDirectory,
      cut,
      Bytes{0},
  };
  for (const Bytes& bytes : cases) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    WriteStructure(bytes);
    NameIndex index;
    ASSERT_TRUE(OpenNameIndex(index));
    ASSERT_TRUE(BuildTree(true));
    EXPECT_EQ(IndexPaths(index), TreePaths());
  }
}

// Names compare in capitals, as the jump compares them; a prefix finds
// every name that starts with it and no other.
TEST_F(NameIndexTest, APrefixFindsItsNamesIgnoringCase) {
  WriteStructure(OutlineBytes({"src", " zav", "  doc", " web", "Src2", " zav", "sr", "Über", "über2"}));
  NameIndex index;
  ASSERT_TRUE(OpenNameIndex(index));
  EXPECT_EQ(Matching(index, "SRC"), (std::vector<std::string>{"C:\\Src2", "C:\\src"}));
  EXPECT_EQ(Matching(index, "ZAV"), (std::vector<std::string>{"C:\\Src2\\zav", "C:\\src\\zav"}));
  EXPECT_EQ(Matching(index, UpperCase("über")), (std::vector<std::string>{"C:\\Über", "C:\\über2"}));
  EXPECT_EQ(Matching(index, "X"), std::vector<std::string>{});
  std::vector<std::string> containing;
  ForEachIndexContaining(index, "R", [&](uint32_t e) {
    containing.push_back(IndexDosPath(index, e));
    return true;
  });
  std::sort(containing.begin(), containing.end());
  EXPECT_EQ(containing, (std::vector<std::string>{"C:\\Src2", "C:\\sr", "C:\\src", "C:\\Über", "C:\\über2"}));
  EXPECT_TRUE(IndexHoldsPath(index, "C:\\Src2\\zav"));
  EXPECT_TRUE(IndexHoldsPath(index, "C:\\"));
  EXPECT_FALSE(IndexHoldsPath(index, "C:\\SRC2\\zav"));  // paths compare byte for byte
}

// However the names are cut among searcher threads, each name that holds
// the part is visited once, in the sorted order, and a caller that stops
// after two gets the first two.
TEST_F(NameIndexTest, ASearchCutAmongThreadsVisitsEachNameOnceInOrder) {
  std::vector<std::string> outline;
  for (int i = 0; i < 300; ++i)
    outline.push_back((i % 3 ? "dir" : "Api") + std::to_string(i) + (i % 7 ? "" : "apiapi"));
  WriteStructure(OutlineBytes(outline));
  NameIndex index;
  ASSERT_TRUE(OpenNameIndex(index));
  auto visited = [&](unsigned searchers, size_t atMost) {
    std::vector<std::string> names;
    ForEachIndexContaining(index, "API", [&](uint32_t e) {
      names.emplace_back(IndexEntryName(index, e));
      return names.size() < atMost;
    }, atMost, searchers);
    return names;
  };
  const std::vector<std::string> all = visited(1, SIZE_MAX);
  EXPECT_EQ(all.size(), 100U + 28U);  // every third, and every seventh of the rest
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
    return UpperCase(a) < UpperCase(b);
  }));
  for (unsigned searchers : {2U, 3U, 7U, 64U, 1000U}) {
    EXPECT_EQ(visited(searchers, SIZE_MAX), all) << searchers;
    EXPECT_EQ(visited(searchers, 2), std::vector<std::string>(all.begin(), all.begin() + 2)) << searchers;
  }
}

// An index made for another structure file, or damaged, is never used;
// the next refresh makes it again.
TEST_F(NameIndexTest, AnIndexOfAnotherStructureFileOrDamagedIsIgnored) {
  const std::string indexFile = TreeCacheFilePath(CacheFileKind::kNameIndex);
  WriteStructure(OutlineBytes({"DOS", "UTIL"}));
  fs::copy_file(indexFile, indexFile + ".old");
  WriteStructure(OutlineBytes({"DOS", "WIN"}));  // same length, another file
  fs::copy_file(indexFile + ".old", indexFile, fs::copy_options::overwrite_existing);
  NameIndex index;
  EXPECT_FALSE(OpenNameIndex(index));
  EXPECT_TRUE(RefreshNameIndex());
  ASSERT_TRUE(OpenNameIndex(index));
  EXPECT_EQ(IndexPaths(index), (std::vector<std::string>{"C:\\", "C:\\DOS", "C:\\WIN"}));

  for (uintmax_t length : {uintmax_t{0}, uintmax_t{10}, fs::file_size(indexFile) - 1}) {
    SCOPED_TRACE(length);
    fs::resize_file(indexFile, length);
    NameIndex cut;
    EXPECT_FALSE(OpenNameIndex(cut));
  }
}

// Every save writes the index with the structure file.
TEST_F(NameIndexTest, TheSaveWritesTheIndex) {
  BuildFromBytes(OutlineBytes({"DOS", "UTIL", " A"}));
  SaveTree();
  NameIndex index;
  ASSERT_TRUE(OpenNameIndex(index));
  EXPECT_EQ(IndexPaths(index), TreePaths());
}

}  // namespace
