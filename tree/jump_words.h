// The rules of a jump by name over plain paths: which directories the typed
// words match, and in what order a ranked choice offers them.  They know
// nothing of the tree or the screen, so that any caller holding names and
// paths (the tree, an index of names) answers a jump the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// By the text's first character: '*' the rest occurs in the name, '?' the
// rest with at most one character wrong, anything else the start of it.
enum class MatchKind : uint8_t { kPrefix, kContains, kApprox };

constexpr size_t kMaxApproxLength = 8;

// The counter words of the approximate match: a table for the first 256
// code points, a map for the rest.
struct CounterTable {
  uint32_t low[256] = {};
  std::unordered_map<char32_t, uint32_t> high;
  uint32_t& operator[](char32_t c) { return c < 256 ? low[c] : high[c]; }
  uint32_t At(char32_t c) const {
    if (c < 256) return low[c];
    auto it = high.find(c);
    return it == high.end() ? 0 : it->second;
  }
};

// The text of the name, prepared once for all the names it is compared with.
struct NamePattern {
  MatchKind kind = MatchKind::kPrefix;
  std::string text;         // without its kind character, case kept
  std::string upper;        // the text in upper case (prefix and part)
  size_t length = 0;        // approximate: characters of the text
  CounterTable counters;    // approximate: counter q - 1 is text position q
  uint64_t threshold = 0;
  uint64_t mask = 0;
};

// text with its kind character, if any ("*api", "?apx", "api").
NamePattern PrepareNamePattern(std::string_view text);
bool NameMatches(const NamePattern& pattern, std::string_view name);
// Whether name holds a run of characters equal to text in all positions but
// at most one (case ignored); text of more than 8 characters matches nothing.
bool ApproxMatch(std::string_view text, std::string_view name);

// The words of a jump: the last one is the name's pattern; each earlier one
// must begin a component above the name, in the order typed
// ("proj api" matches src\project\server\api, not api\project).
struct JumpQuery {
  NamePattern name;
  std::vector<std::string> above;  // the earlier words in upper case
};
JumpQuery PrepareQuery(std::string_view last, std::span<const std::string> earlier = {});
// Whether the earlier words begin components of above, in order (above:
// the components from the top down to the name's parent).
bool AboveMatches(std::span<const std::string> upperWords, std::span<const std::string_view> above);
// components: from the top down, the name last.
bool PathMatches(const JumpQuery& query, std::span<const std::string_view> components);

// What places a match in a ranked choice: an exact name (ignoring case)
// before a longer one, the text in the case typed before folded case, the
// directory chosen often and lately before others, fewer levels before more.
struct MatchRank {
  bool exactName = false;
  bool exactCase = false;
  double used = 0;  // the history's weight of the directory now
  int depth = 0;    // levels below the root
};
MatchRank RankOf(const NamePattern& pattern, std::string_view name, int depth, double used);
// Whether a goes before b; false for equals, so a stable sort keeps the
// tree order among them.
bool RanksBefore(const MatchRank& a, const MatchRank& b);
