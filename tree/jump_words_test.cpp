#include "tree/jump_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  for (size_t start = 0; start <= path.size();) {
    const size_t end = std::min(path.find('\\', start), path.size());
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The last word names the directory by the usual rules; each earlier one
// begins a component above it, in the order typed.
TEST(JumpWords, EarlierWordsBeginComponentsAboveTheNameInOrder) {
  struct Case {
    std::vector<std::string> words;
    const char* path;  // below the root
    bool matches;
  } cases[] = {
      {{"api"}, "src\\project\\server\\api", true},
      {{"proj", "api"}, "src\\project\\server\\api", true},
      {{"proj", "api"}, "api\\project", false},          // the name is project
      {{"proj", "api"}, "project\\api-docs", true},      // the name by its start
      {{"proj", "api"}, "myproject\\api", false},        // a word begins a component
      {{"src", "serv", "api"}, "src\\project\\server\\api", true},
      {{"serv", "src", "api"}, "src\\project\\server\\api", false},  // out of order
      {{"src", "src", "api"}, "src\\src2\\api", true},   // one component a word
      {{"src", "src", "api"}, "src\\api", false},
      {{"api", "api"}, "api", false},                    // the name is not above itself
      {{"PROJ", "Api"}, "Project\\API", true},           // case ignored
      {{"proj", "*pi"}, "project\\rapid", true},         // the name's own kinds
      {{"proj", "?apx"}, "project\\bpz", false},
      {{"proj", "?apx"}, "project\\apix", true},
      {{"proj", "*"}, "project\\x", true},
      {{"proj", "*"}, "x", false},
  };
  for (const Case& c : cases) {
    const std::span<const std::string> earlier(c.words.data(), c.words.size() - 1);
    const JumpQuery query = PrepareQuery(c.words.back(), earlier);
    EXPECT_EQ(PathMatches(query, Components(c.path)), c.matches) << c.words.front() << " .. " << c.path;
  }
}

// The ranked choice: exact names first, then the case typed, then the
// history's weight, then fewer levels; the tree order among equals.
TEST(JumpRanking, OrdersByNameCaseHistoryAndDepth) {
  struct Candidate {
    const char* name;
    int depth;
    double used;
  };
  const struct Case {
    const char* typed;
    std::vector<Candidate> tree;     // in tree order
    std::vector<std::string> order;  // expected, best first: name@depth
  } cases[] = {
      {"abc", {{"abcd", 1, 0}, {"abc", 3, 0}}, {"abc@3", "abcd@1"}},
      {"abc",
       {{"ABC", 1, 0}, {"abc", 2, 0}, {"Abcd", 1, 0}, {"abcd", 1, 0}},
       {"abc@2", "ABC@1", "abcd@1", "Abcd@1"}},
      {"ABC", {{"abc", 1, 0}, {"ABC", 2, 0}}, {"ABC@2", "abc@1"}},
      {"abc", {{"abcd", 1, 0}, {"abc", 5, 0}, {"abcx", 1, 3.0}}, {"abc@5", "abcx@1", "abcd@1"}},
      {"src", {{"src", 4, 0}, {"src", 2, 0.5}, {"src", 1, 0}}, {"src@2", "src@1", "src@4"}},
      {"src", {{"src", 1, 0}, {"src", 3, 2.0}, {"src", 2, 2.0}}, {"src@2", "src@3", "src@1"}},
      {"lib", {{"liby", 2, 0}, {"libx", 2, 0}}, {"liby@2", "libx@2"}},  // equals: tree order
      {"*api", {{"rapid", 1, 0}, {"api", 2, 0}, {"RAPID", 1, 0}}, {"api@2", "rapid@1", "RAPID@1"}},
      {"?apx", {{"APIX", 1, 0}, {"apiy", 1, 0}, {"apx", 2, 0}}, {"apx@2", "apiy@1", "APIX@1"}},
  };
  for (const Case& c : cases) {
    const NamePattern pattern = PrepareNamePattern(c.typed);
    std::vector<std::pair<MatchRank, std::string>> ranked;
    for (const Candidate& cand : c.tree) {
      const std::string label = std::string(cand.name) + "@" + std::to_string(cand.depth);
      ranked.push_back({RankOf(pattern, cand.name, cand.depth, cand.used), label});
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return RanksBefore(a.first, b.first); });
    std::vector<std::string> got;
    for (const auto& [rank, label] : ranked) got.push_back(label);
    EXPECT_EQ(got, c.order) << c.typed;
  }
}

}  // namespace
