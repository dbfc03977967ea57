// The skip list: directories whose contents a scan does not enter.  Noise
// such as a repository's ".git" stays in the tree as one leaf instead of
// hundreds of directories nobody changes to.
#include <algorithm>

#include "host/dos.h"
#include "tree/scan.h"

namespace {

std::vector<std::string> skipList{".git"};

}  // namespace

std::vector<std::string> ParseSkipList(std::string_view text) {
  std::vector<std::string> names;
  std::string name;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ':') {
      if (!name.empty()) names.push_back(std::move(name));
      name.clear();
    } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == ':') {
      name += ':';
      ++i;
    } else {
      name += text[i];
    }
  }
  return names;
}

void ReadSkipList() {
  skipList = DosEnvIsSet("ZAV_SKIP") ? ParseSkipList(DosGetEnv("ZAV_SKIP"))
                                     : std::vector<std::string>{".git"};
}

bool IsSkippedName(std::string_view name) {
  return std::find(skipList.begin(), skipList.end(), name) != skipList.end();
}
