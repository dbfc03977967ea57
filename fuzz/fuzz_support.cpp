/*
 * Lets fuzz targets run input after input in one process. The first set-up call builds a sandbox
 * in a temporary folder and redirects console, errors and program end; later calls return at once.
 * Resetting before each input keeps one input's state from reaching the next.
 */
#include "fuzz/fuzz_support.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

#include "core/error_reports.h"
#include "core/globals.h"
#include "core/settings.h"
#include "host/dos.h"
#include "screen/console.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace fs = std::filesystem;

namespace {

std::string scratch;
std::string console;

// Unwinds to the target's catch, so the process lives on for the next input.
void ThrowEnded(int code) { throw FuzzProgramEnded{code}; }

void RemoveScratch() {
  std::error_code ec;
  if (!scratch.empty()) fs::remove_all(scratch, ec);
}

}  // namespace

void FuzzSetUp() {
  if (!scratch.empty()) return;
  std::string pattern = (fs::temp_directory_path() / "zav-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  scratch = pattern;
  std::atexit(RemoveScratch);
  fs::create_directories(scratch + "/drive");
  fs::create_directories(scratch + "/cache");
  ::setenv("XDG_CACHE_HOME", (scratch + "/cache").c_str(), 1);
  ::unsetenv("ZAV_CWD_FILE");
  ::unsetenv("ZAV");
  DosSetDriveMap("C=" + scratch + "/drive");
  UseHeadlessScreen(25, 80);
  CaptureConsole(&console);
  CaptureErrors(&console);
  endProgramHook = ThrowEnded;
  FuzzResetState();
}

void FuzzResetState() {
  InitGlobals();
  DefaultSettings();
  ResetScreenState();
  UseHeadlessScreen(25, 80);
  console.clear();
}

// Bytes "a", 0, 0, "b" give "a", "", "b"; no bytes still give one empty part, so front() is valid.
std::vector<std::string> FuzzSplit(const uint8_t* data, size_t size) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(data[i]);
    }
  }
  return parts;
}
