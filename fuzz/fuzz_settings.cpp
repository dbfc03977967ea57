// The ZAV setting: any text in the variable gives settings within their
// capacities, and taking an item out of the text only ever shortens it.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/settings.h"
#include "host/dos.h"
#include "fuzz/fuzz_support.h"
#include "screen/text.h"

namespace {

// The variable lives in this buffer (putenv), so each input replaces it
// without the copy setenv would keep for ever.
char zavVariable[4 + 8192] = "ZAV=";

void SetZav(const std::string& value) {
  const size_t length = std::min(value.size(), sizeof zavVariable - 5);
  std::memcpy(zavVariable + 4, value.data(), length);
  zavVariable[4 + length] = 0;
  ::putenv(zavVariable);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSetUp();
  FuzzResetState();
  std::vector<std::string> parts = FuzzSplit(data, size);
  SetZav(parts.front());
  ReadSettings();
  if (settings.sortOrder.size() > 4 * 6 || settings.browserCmd.size() > 4 * 255) std::abort();
  if (parts.size() > 1) {
    std::string text = parts.front();
    const size_t before = text.size();
    std::string value;
    ExtractSetting(parts[1], text, value, 16);
    if (text.size() > before || TextLength(value) > 16) std::abort();
  }
  return 0;
}
