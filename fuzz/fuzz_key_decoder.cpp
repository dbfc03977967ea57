// The key decoder: any bytes from the terminal turn into keys, each step
// consuming at least one byte when the input is final and never more than
// there is; a mouse report, whatever its numbers, makes keys without
// harm.  The first byte chooses whether the bytes are final.
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "screen/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool finalBytes = data[0] & 1;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  while (!bytes.empty()) {
    size_t used = 0;
    MouseReport report;
    MouseEvent event;
    if (DecodeTerminalInput(bytes, finalBytes, used, report) == kKeyMouse)
      (void)KeysOfMouseReport(report, bytes.size(), event);
    if (used > bytes.size()) std::abort();
    if (used == 0) {
      if (finalBytes) std::abort();
      (void)DecodeTerminalKey(bytes, true, used);
      if (used == 0 || used > bytes.size()) std::abort();
    }
    bytes.remove_prefix(used);
  }
  return 0;
}
