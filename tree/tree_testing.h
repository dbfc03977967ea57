// Helpers for the tree layer's tests: trees written as indented outlines,
// built through the structure file reader, and described as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/dos.h"
#include "core/globals.h"
#include "tree/dir_tree.h"
#include "tree/scan.h"
#include "tree/structure_file.h"
#include "tests/support/test_support.h"

namespace tree_testing {

// The structure file bytes of a tree given as outline rows below the root,
// one directory per row, indented one blank per level:
// {"DOS", "UTIL", " A", " B", "WIN"}.  Every directory gets attr.
inline std::vector<uint8_t> OutlineBytes(const std::vector<std::string>& rows,
                                         uint8_t attr = kAttrDirectory) {
  struct Item {
    std::string name;
    std::vector<size_t> children;
  };
  std::vector<Item> items(1);  // the root
  std::vector<size_t> open{0};  // open[d] = the last item on depth d
  for (const std::string& row : rows) {
    size_t depth = row.find_first_not_of(' ');
    if (depth + 1 > open.size()) ADD_FAILURE() << "row indented too far: " << row;
    open.resize(depth + 1);
    items.push_back({row.substr(depth), {}});
    items[open[depth]].children.push_back(items.size() - 1);
    open.push_back(items.size() - 1);
  }
  std::vector<uint8_t> bytes;
  std::vector<size_t> pending{0};  // pre-order by an explicit stack
  while (!pending.empty()) {
    size_t i = pending.back();
    pending.pop_back();
    for (size_t c : items[i].children) {
      bytes.push_back(static_cast<uint8_t>(items[c].name.size()));
      bytes.insert(bytes.end(), items[c].name.begin(), items[c].name.end());
      bytes.push_back(attr);
    }
    bytes.push_back(0);
    for (size_t k = items[i].children.size(); k-- > 0;) pending.push_back(items[i].children[k]);
  }
  return bytes;
}

// Builds the tree from structure file bytes (no file involved).
inline void BuildFromBytes(std::vector<uint8_t> bytes) {
  UseTreeFileData(std::move(bytes));
  EXPECT_TRUE(BuildTree(true));
}

inline void BuildOutline(const std::vector<std::string>& rows) {
  BuildFromBytes(OutlineBytes(rows));
}

// The outline as "name line,column" items in outline order, blank-separated.
inline std::string Describe() {
  std::string text;
  for (const DirNode* n = tree.treeRoot; n; n = n->next) {
    if (!text.empty()) text += ' ';
    text += std::string(NodeName(n)) + " " + std::to_string(n->line) + "," +
            std::to_string(NodeColumn(n));
  }
  return text;
}

// The names in outline order, blank-separated (the root's included).
inline std::string Names() {
  std::string text;
  for (const DirNode* n = tree.treeRoot; n; n = n->next) {
    if (!text.empty()) text += ' ';
    text += std::string(NodeName(n));
  }
  return text;
}

inline std::string HostFilePath() { return StructureFilePath(); }

// The structure file's bytes on disk, and writing them there.
using Bytes = std::vector<uint8_t>;

inline Bytes FileBytes() {
  std::ifstream in(HostFilePath(), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const Bytes& bytes) {
  std::filesystem::create_directories(std::filesystem::path(HostFilePath()).parent_path());
  std::ofstream out(HostFilePath(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A temporary drive C: that is also the tree's drive, with the tree freed
// before and after.
struct TreeDrive : TempDrive {
  TreeDrive() {
    ResetTree();
    session.treeDrive = "C:";
    session.startDir = "C:\\";
    session.workPath = "C:\\";
  }
  ~TreeDrive() { ResetTree(); }
};

}  // namespace tree_testing
