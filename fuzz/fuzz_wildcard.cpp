// The DOS wildcard matcher: pattern and name are the input's two parts.
// "*" matches every name and a pattern without wildcards matches itself.
#include <cstdlib>

#include "host/dos.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = FuzzSplit(data, size);
  const std::string& pattern = parts.front();
  const std::string name = parts.size() > 1 ? parts[1] : pattern;
  (void)WildcardMatch(pattern, name);
  if (!WildcardMatch("*", name)) std::abort();
  if (pattern.find_first_of("*?") == std::string::npos && !WildcardMatch(pattern, pattern))
    std::abort();
  return 0;
}
