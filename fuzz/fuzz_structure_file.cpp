// The structure file reader: any bytes give a tree that is laid out
// soundly, or damage and a scan of the (empty) scratch drive.  A tree read
// is written again and read back to the same bytes.
#include <cstdlib>
#include <vector>

#include "core/globals.h"
#include "fuzz/fuzz_support.h"
#include "tree/dir_tree.h"
#include "tree/scan.h"
#include "tree/structure_file.h"

namespace {

bool ReadTreeFrom(std::vector<uint8_t> bytes) {
  ResetTree();
  session.treeDrive = "C:";
  session.startDir = "C:\\";
  session.workPath = "C:\\";
  UseTreeFileData(std::move(bytes));
  return BuildTree(true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSetUp();
  FuzzResetState();
  try {
    if (ReadTreeFrom(std::vector<uint8_t>(data, data + size))) {
      if (!CheckLayout().empty()) std::abort();
      const std::vector<uint8_t> written = SerializeTree();
      if (ReadTreeFrom(written) && SerializeTree() != written) std::abort();
      if (!CheckLayout().empty()) std::abort();
    }
  } catch (const FuzzProgramEnded&) {
  }
  ResetTree();
  return 0;
}
