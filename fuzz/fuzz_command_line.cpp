// The command line: the arguments are the input cut at its NUL bytes.
// Whatever they are, the parser decides on a run mode.
#include <cstdlib>

#include "app/command_line.h"
#include "core/globals.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSetUp();
  FuzzResetState();
  std::vector<std::string> args = FuzzSplit(data, size);
  try {
    ParseCommandLine(args);
    if (session.runMode == kModeUndecided) std::abort();
    (void)ProgramNameFrom(args.front());
  } catch (const FuzzProgramEnded&) {
  }
  return 0;
}
