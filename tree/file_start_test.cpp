// The start from the structure file: names stay where the file was read
// (in the name arena), and the reader's word-at-a-time check of names takes
// a record as damage exactly where the byte-by-byte rule does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tree/tree_testing.h"

using namespace tree_testing;

namespace {

using Bytes = std::vector<uint8_t>;

void AddRecord(Bytes& bytes, const std::string& name, uint8_t attr = kAttrDirectory) {
  bytes.push_back(static_cast<uint8_t>(name.size()));
  bytes.insert(bytes.end(), name.begin(), name.end());
  bytes.push_back(attr);
}

// The root's list: "A", then name; then the end of every list.  tail: bytes
// of padding after the data (none: the name ends right before the data).
Bytes RootList(const std::string& name, size_t tail) {
  Bytes bytes;
  AddRecord(bytes, "A");
  AddRecord(bytes, name);
  bytes.push_back(0);  // the root's list
  bytes.push_back(0);  // A's
  if (tail > 0) {
    bytes.push_back(0);  // name's
    bytes.insert(bytes.end(), tail - 1, 0);
  }
  return bytes;
}

struct FileStart : ::testing::Test {
  TreeDrive drive;
};

TEST_F(FileStart, ABadByteAnywhereInANameEndsTheRead) {
  std::vector<size_t> lengths;
  for (size_t n = 1; n <= 40; ++n) lengths.push_back(n);
  lengths.insert(lengths.end(), {63, 64, 65, 100, 255});
  for (size_t length : lengths) {
    for (size_t tail : {size_t{0}, size_t{29}, size_t{40}}) {
      std::string good(length, 'x');
      BuildFromBytes(RootList(good, tail));
      ASSERT_EQ(Names(), "C:\\ A " + good) << length << " tail " << tail;
      for (size_t at = 0; at < length; ++at) {
        for (char bad : {'\\', '/', '\0'}) {
          std::string name = good;
          name[at] = bad;
          BuildFromBytes(RootList(name, tail));
          // Damage ends the whole read: what came before it stays.
          ASSERT_EQ(Names(), "C:\\ A")
              << "length " << length << " byte " << int(bad) << " at " << at << " tail " << tail;
          ASSERT_EQ(CheckLayout(), "");
        }
      }
    }
  }
}

TEST_F(FileStart, DotNamesAreDamageAndDotsInNamesAreNot) {
  struct Case {
    std::string name;
    bool damaged;
  } cases[] = {{".", true},   {"..", true},  {"...", false}, {".a", false},
               {"a.", false}, {".git", false}, {"..x", false}};
  for (const Case& c : cases) {
    for (size_t tail : {size_t{0}, size_t{40}}) {
      BuildFromBytes(RootList(c.name, tail));
      EXPECT_EQ(Names(), c.damaged ? "C:\\ A" : "C:\\ A " + c.name) << c.name;
    }
  }
}

TEST_F(FileStart, NamesSurviveTheNextBuildOfAnotherTree) {
  BuildOutline({"DOS", "UTIL", " A", " B", "WIN"});
  EXPECT_EQ(Names(), "C:\\ DOS UTIL A B WIN");
  const std::string before = Describe();
  // Renaming puts the new name after the file's data; the rest keep theirs.
  ASSERT_TRUE(SetNodeName(tree.treeRoot->firstChild, "SYSTEM"));
  EXPECT_EQ(Names(), "C:\\ SYSTEM UTIL A B WIN");
  BuildOutline({"X", " Y"});
  EXPECT_EQ(Names(), "C:\\ X Y");
  BuildOutline({"DOS", "UTIL", " A", " B", "WIN"});
  EXPECT_EQ(Describe(), before);
  EXPECT_EQ(CheckLayout(), "");
}

}  // namespace
