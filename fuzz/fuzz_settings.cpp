// The ZAV setting: any text in the variable gives settings within their
// capacities, and taking an item out of the text only ever shortens it.
#include <cstdlib>

#include "frame/core/settings.h"
#include "frame/dos/dos.h"
#include "fuzz/fuzz_support.h"
#include "screen/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSetUp();
  FuzzResetState();
  std::vector<std::string> parts = FuzzSplit(data, size);
  ::setenv("ZAV", parts.front().c_str(), 1);
  ReadSettings();
  if (settings.sortOrder.size() > 4 * 6 || settings.browserCmd.size() > 4 * 255) std::abort();
  if (parts.size() > 1) {
    std::string text = parts.front();
    const size_t before = text.size();
    std::string value;
    ExtractSetting(parts[1], text, value, 16);
    if (text.size() > before || TextLength(value) > 16) std::abort();
  }
  ::unsetenv("ZAV");
  return 0;
}
