#include "app/index_answers.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/run_modes.h"
#include "core/current_dir.h"
#include "core/error_reports.h"
#include "core/globals.h"
#include "dirops/change_to_node.h"
#include "host/dos.h"
#include "screen/console.h"
#include "screen/text.h"
#include "tree/dir_times.h"
#include "tree/dir_tree.h"
#include "tree/jump_history.h"
#include "tree/jump_words.h"
#include "tree/name_index.h"
#include "tree/refresh.h"
#include "tree/structure_file.h"
#include "tree/tree_edits.h"
#include "treeview/jump.h"

namespace {

constexpr uint32_t kNoEntry = UINT32_MAX;
constexpr size_t kOutputChunk = 1 << 20;
constexpr int kDefaultScreenLines = 24;

// Only a plain name: the parent, the root and a leading backslash, several
// names, a host path and /B each take the tree's own way.
bool IndexMayAnswer(const std::string& name) {
  return session.argHostPath.empty() && session.nameArgs == 1 && !session.forceScan && !name.empty() &&
         name != ".." && name.front() != '\\';
}

// Counts matches up to two, keeping the first.
constexpr size_t kMatchesTold = 2;
struct SoleMatch {
  uint32_t entry = kNoEntry;
  int found = 0;
  bool Add(uint32_t e) {
    if (found++ == 0) entry = e;
    return found < 2;
  }
};

// The one directory whose name matches name by the jump's rules, else
// kNoEntry (none, or several).
uint32_t SoleMatchOf(const NameIndex& index, const std::string& name) {
  SoleMatch match;
  if (name.front() == '*') {
    ForEachIndexContaining(index, UpperCase(std::string_view(name).substr(1)),
                           [&](uint32_t e) { return match.Add(e); }, kMatchesTold);
  } else if (name.front() == '?') {
    const NamePattern pattern = PrepareNamePattern(name);
    for (uint32_t e = 1; e < index.count && match.found < 2; ++e)
      if (NameMatches(pattern, IndexEntryName(index, e))) match.Add(e);
  } else {
    const auto [first, last] = IndexPrefixRange(index, UpperCase(name));
    if (last - first == 1) match.Add(index.sorted[first].entry);
    match.found = static_cast<int>(std::min<uint32_t>(last - first, 2));
  }
  return match.found == 1 ? match.entry : kNoEntry;
}

// Whether the directory is still as the tree knows it: there, with the time
// recorded when it was listed (else the tree's way looks at it again).
// scannedAt gets when the tree was made true.
bool UnchangedSinceListed(const NameIndex& index, uint32_t entry, const std::string& path,
                          int64_t& scannedAt) {
  int64_t now = 0, recorded = 0;
  return !path.empty() && DosDirTime(path, now) == kDosOk &&
         RecordedTimeAt(entry, index.structureFile.bytes, index.structureFile.mtimeNs, index.count, recorded,
                        &scannedAt) &&
         recorded == now;
}

// Output gathered into large writes.
struct Output {
  std::string chunk;
  void Add(std::string_view text, char end) {
    chunk += text;
    chunk += end;
    if (chunk.size() >= kOutputChunk) Flush();
  }
  void Flush() {
    PrintText(chunk);
    chunk.clear();
  }
};

// The tree's own directories, when there is no index to give them.
void ListTree(Output& out) {
  for (DirNode* node = tree.treeRoot; node; node = node->next) {
    std::string host;
    if (DosToHostPath(PathOfNode(node), host) == kDosOk) out.Add(host, session.listEnd);
  }
}

// The options, as the shells offer them.
constexpr std::array<std::string_view, 10> kOptions{"--help", "--version", "--shell-function", "--list",
                                                    "-b",     "-f",        "-n",               "-u",
                                                    "-h",     "--"};

void CompleteOption(const std::string& word, Output& out) {
  for (std::string_view option : kOptions)
    if (option.starts_with(word)) out.Add(option, '\n');
}

// A screenful, less the prompt's line: $LINES when set, else the
// terminal's height.
size_t CompletionLimit() {
  int lines = std::atoi(DosGetEnv("LINES").c_str());
  if (lines < 2) lines = DosTerminalRows();
  return static_cast<size_t>(std::max(1, (lines > 1 ? lines : kDefaultScreenLines) - 1));
}

struct Candidate {
  size_t pathLength;
  std::string_view name;
};

// The names that begin with word, each once, by its shortest path.
std::vector<Candidate> NameCandidates(const NameIndex& index, const std::string& word) {
  const auto [first, last] = IndexPrefixRange(index, UpperCase(word));
  std::vector<Candidate> all;
  for (uint32_t pos = first; pos < last; ++pos) {
    const uint32_t entry = index.sorted[pos].entry;
    const std::string_view name = IndexEntryName(index, entry);
    // A name with a line end cannot be one line of the answer.
    if (!name.empty() && name.find('\n') == std::string_view::npos)
      all.push_back({IndexDosPath(index, entry).size(), name});
  }
  std::sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) {
    return a.name != b.name ? a.name < b.name : a.pathLength < b.pathLength;
  });
  all.erase(std::unique(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) { return a.name == b.name; }),
            all.end());
  std::stable_sort(all.begin(), all.end(),
                   [](const Candidate& a, const Candidate& b) { return a.pathLength < b.pathLength; });
  return all;
}

void CompleteName(const std::string& word, Output& out) {
  ReadCurrentDir(0, session.workPath);
  session.treeDrive = session.workPath.substr(0, 2);
  NameIndex index;
  if (!OpenNameIndex(index) && !(RefreshNameIndex() && OpenNameIndex(index))) return;
  std::vector<Candidate> candidates = NameCandidates(index, word);
  candidates.resize(std::min(candidates.size(), CompletionLimit()));
  for (const Candidate& c : candidates) out.Add(HostNameOf(c.name), '\n');
}

}  // namespace

bool AnsweredFromIndex() {
  const std::string& name = session.jumpName;
  if (!IndexMayAnswer(name)) return false;
  NameIndex index;
  if (!OpenNameIndex(index) || !IndexHoldsPath(index, session.startDir)) return false;
  const uint32_t target = SoleMatchOf(index, name);
  if (target == kNoEntry) return false;
  const std::string path = IndexDosPath(index, target);
  int64_t scannedAt = 0;
  if (!UnchangedSinceListed(index, target, path, scannedAt)) return false;
  ChangeToPath(path, path == session.startDir);
  RememberChosenDir(path);
  StartRefreshOfTreeMadeAt(scannedAt);  // the answer is out
  return true;
}

void RunList() {
  ConsoleLinesToErrors(true);  // a scan's status is no path
  if (!SelectStartDir()) return;
  Output out;
  NameIndex index;
  bool indexed = OpenNameIndex(index);
  if (!indexed) {
    if (!LoadTree(nullptr)) {
      ReportLackOfMemory();
      return;
    }
    indexed = tree.treeSaved && RefreshNameIndex() && OpenNameIndex(index);
  }
  if (indexed) {
    ForEachIndexHostPath(index, [&](const std::string& path) {
      out.Add(path, session.listEnd);
      return true;
    });
  } else {
    ListTree(out);
  }
  out.Flush();
  EndProgram(0);
}

void RunComplete() {
  ConsoleLinesToErrors(true);
  const std::string& word = session.completeWord;
  Output out;
  // A host path is the shell's own to complete.
  if (word.starts_with("-")) CompleteOption(word, out);
  else if (word.find('/') == std::string::npos) CompleteName(word, out);
  out.Flush();
  EndProgram(0);
}
