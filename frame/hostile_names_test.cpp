// /F with every hostile file name given as it lies on the disk: the search
// goes to the one directory holding it, and nothing of the name runs or
// reaches the console as a control byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "frame/command_line.h"
#include "frame/dos/dos.h"
#include "frame/core/globals.h"
#include "frame/run_modes.h"
#include "tests/support/hostile_names.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

int RunProgram(const std::vector<std::string>& args) {
  return ExitCodeOf([&] {
    ParseCommandLine(args);
    RunSelectedMode();
  });
}

bool HoldsControlByte(const std::string& text) {
  for (unsigned char c : text)
    if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
  return false;
}

TEST(HostileFileSearch, EachNameLeadsToItsDirectory) {
  TempDrive drive;
  for (const auto& n : hostile_names::Table()) {
    drive.MakeFile("SRC/" + n.host, n.what);
    fs::create_directories(drive.HostPath("H/" + n.host));
  }
  // After SRC in the outline: "star*" matches "starlight" too, but SRC comes first.
  for (const std::string& decoy : hostile_names::Decoys()) drive.MakeFile("WILD/" + decoy);
  for (const auto& n : hostile_names::Table()) {
    SCOPED_TRACE(n.what);
    InitGlobals();
    ASSERT_EQ(DosChangeDir("C:\\"), kDosOk);
    drive.console.clear();
    drive.errors.clear();
    // "--" ends the options, so that a name may start with "-".
    EXPECT_EQ(RunProgram({"/F", "--", hostile_names::Shown(n.host)}), -1) << drive.errors;
    std::string dir;
    DosGetCurrentDir(0, dir);
    EXPECT_EQ(dir, "C:\\SRC");
    EXPECT_FALSE(HoldsControlByte(drive.console + drive.errors)) << drive.console;
  }
  EXPECT_FALSE(fs::exists(drive.HostPath(hostile_names::kMarker)));
  EXPECT_FALSE(fs::exists(drive.HostPath("SRC/") + hostile_names::kMarker));
}

}  // namespace
