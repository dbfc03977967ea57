/*
 * Matches directory names and paths against typed words and orders the matches. A pattern or query
 * is prepared once, with its text folded or, for the approximate kind, packed into counters;
 * NameMatches and PathMatches then test names against it without changing it. RankOf takes the
 * same pattern but also looks at the case typed, and RanksBefore compares two of its results.
 */
#include "tree/jump_words.h"

#include "screen/text.h"

namespace {

void PrepareApprox(NamePattern& pattern) {
  std::u32string t;
  for (size_t pos = 0; pos < pattern.text.size();) t.push_back(UpperCharAt(pattern.text, pos));
  const size_t m = t.size();
  pattern.length = m;
  if (m == 0 || m > kMaxApproxLength) return;
  // Each text position owns four bits, enough for a count up to 8. A repeated character sets
  // several: ABA gives A 0x101 and B 0x010.
  for (size_t q = 0; q < m; ++q) pattern.counters[t[q]] += uint32_t{1} << (4 * q);
  // One character may be wrong, so the top counter must reach m - 1: for APX, 2 << 8 = 0x200.
  pattern.threshold = static_cast<uint64_t>(m - 1) << (4 * (m - 1));
  pattern.mask = (uint64_t{1} << (4 * m)) - 1;
}

bool ApproxMatches(const NamePattern& pattern, std::string_view name) {
  const size_t m = pattern.length;
  // The threshold is still 0 for such a text, so every state would reach it.
  if (m > kMaxApproxLength) return false;
  if (m == 0) return true;
  uint64_t state = 0;
  // Counts characters, not bytes. Without the test on it PX would match APX, the missing A passing
  // as the one wrong character.
  size_t i = 0;
  for (size_t pos = 0; pos < name.size(); ++i) {
    // The shift carries each run's count to the next text position; the mask drops runs past full
    // length. APX against APIX gives 0x1, 0x20, 0x200: API matches.
    state = ((state << 4) + pattern.counters.At(UpperCharAt(name, pos))) & pattern.mask;
    // The top counter: how many text positions agree with the run of m
    // characters that ends here.
    if (i + 1 >= m && state >= pattern.threshold) return true;
  }
  return false;
}

// Whether a run of name equals text but for at most one character, case
// kept; only the matches of a ranked choice ask, so plain loops do.
bool ApproxInCase(std::string_view text, std::string_view name) {
  const std::u32string t = DecodeKeepingBytes(text), n = DecodeKeepingBytes(name);
  // Adding, not subtracting, keeps a text longer than the name from wrapping round.
  for (size_t start = 0; start + t.size() <= n.size(); ++start) {
    size_t wrong = 0;
    for (size_t q = 0; q < t.size() && wrong < 2; ++q) wrong += t[q] != n[start + q];
    if (wrong < 2) return true;
  }
  return false;
}

bool HoldsInCase(const NamePattern& pattern, std::string_view name) {
  switch (pattern.kind) {
    case MatchKind::kContains: return name.find(pattern.text) != std::string_view::npos;
    case MatchKind::kApprox: return ApproxInCase(pattern.text, name);
    case MatchKind::kPrefix: break;
  }
  return name.starts_with(pattern.text);
}

}  // namespace

NamePattern PrepareNamePattern(std::string_view text) {
  NamePattern pattern;
  if (!text.empty() && text.front() == '*') pattern.kind = MatchKind::kContains;
  if (!text.empty() && text.front() == '?') pattern.kind = MatchKind::kApprox;
  // Only one character goes: "?*a" looks for "*a" approximately.
  if (pattern.kind != MatchKind::kPrefix) text.remove_prefix(1);
  pattern.text = text;
  if (pattern.kind == MatchKind::kApprox)
    PrepareApprox(pattern);
  else
    pattern.upper = UpperCase(text);
  return pattern;
}

bool NameMatches(const NamePattern& pattern, std::string_view name) {
  switch (pattern.kind) {
    case MatchKind::kContains: return ContainsFolded(name, pattern.upper);
    case MatchKind::kApprox: return ApproxMatches(pattern, name);
    case MatchKind::kPrefix: break;
  }
  return StartsWithFolded(name, pattern.upper);
}

bool ApproxMatch(std::string_view text, std::string_view name) {
  return NameMatches(PrepareNamePattern("?" + std::string(text)), name);
}

JumpQuery PrepareQuery(std::string_view last, std::span<const std::string> earlier) {
  JumpQuery query{PrepareNamePattern(last), {}};
  // A leading * or ? has no special meaning in an earlier word.
  for (const std::string& word : earlier) query.above.push_back(UpperCase(word));
  return query;
}

bool AboveMatches(std::span<const std::string> upperWords, std::span<const std::string_view> above) {
  // Each word takes the first component left that it begins: taking the
  // earliest leaves the most room for the words after it.
  size_t next = 0;
  for (const std::string& word : upperWords) {
    while (next < above.size() && !StartsWithFolded(above[next], word)) ++next;
    if (next == above.size()) return false;
    ++next;
  }
  return true;
}

bool PathMatches(const JumpQuery& query, std::span<const std::string_view> components) {
  // The empty test comes first because back() needs an element.
  if (components.empty() || !NameMatches(query.name, components.back())) return false;
  return AboveMatches(query.above, components.first(components.size() - 1));
}

MatchRank RankOf(const NamePattern& pattern, std::string_view name, int depth, double used) {
  MatchRank rank;
  // The text lacks its kind character, so "*api" still ranks api as exact.
  rank.exactName = SameIgnoringCase(name, pattern.text);
  rank.exactCase = HoldsInCase(pattern, name);
  rank.used = used;
  rank.depth = depth;
  return rank;
}

bool RanksBefore(const MatchRank& a, const MatchRank& b) {
  if (a.exactName != b.exactName) return a.exactName;
  if (a.exactCase != b.exactCase) return a.exactCase;
  // Reached only when both flags agree: an unused abc precedes abcx of weight 3.
  if (a.used != b.used) return a.used > b.used;
  return a.depth < b.depth;
}
