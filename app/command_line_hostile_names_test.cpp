// The command line with every hostile name: /F goes to the one directory
// holding the file, the jump to exactly the directory of that name, and
// nothing of the name runs or reaches the console as a control byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/command_line.h"
#include "host/dos.h"
#include "core/globals.h"
#include "app/run_modes.h"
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

std::string CurrentDir() {
  std::string dir;
  DosGetCurrentDir(0, dir);
  return dir;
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
    EXPECT_EQ(CurrentDir(), "C:\\SRC");
    EXPECT_FALSE(HoldsControlByte(drive.console + drive.errors)) << drive.console;
  }
  EXPECT_FALSE(fs::exists(drive.HostPath(hostile_names::kMarker)));
  EXPECT_FALSE(fs::exists(drive.HostPath("SRC/") + hostile_names::kMarker));
}

// `zav -- NAME` for every hostile directory name, beside decoys that a cut
// or a wildcard would reach: the first jump scans, the later ones read the
// structure file, and each reaches exactly that directory.  The name with
// something after it misses, and the diagnostic shows it without a control
// byte.
TEST(HostileJump, EachNameReachesExactlyItsDirectory) {
  TempDrive drive;
  for (const auto& n : hostile_names::Table()) fs::create_directories(drive.HostPath("H/" + n.host));
  for (const std::string& decoy : hostile_names::Decoys()) fs::create_directories(drive.HostPath("H/" + decoy));
  const std::string hostH = fs::canonical(drive.HostPath("H")).string();
  for (const auto& n : hostile_names::Table()) {
    SCOPED_TRACE(n.what);
    const std::string shown = hostile_names::Shown(n.host);
    for (const bool hit : {true, false}) {
      InitGlobals();
      ASSERT_EQ(DosChangeDir("C:\\"), kDosOk);
      drive.console.clear();
      drive.errors.clear();
      EXPECT_EQ(RunProgram({"--", hit ? shown : shown + "-gone"}), hit ? -1 : 1) << drive.errors;
      EXPECT_EQ(CurrentDir(), hit ? "C:\\H\\" + shown : "C:\\");
      char cwd[4096];
      ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
      EXPECT_EQ(cwd, hit ? hostH + "/" + n.host : fs::canonical(drive.root).string());
      EXPECT_FALSE(HoldsControlByte(drive.console + drive.errors)) << drive.console << drive.errors;
    }
  }
  EXPECT_FALSE(fs::exists(drive.HostPath(hostile_names::kMarker)));
  EXPECT_FALSE(fs::exists(drive.HostPath("H/") + hostile_names::kMarker));
}

}  // namespace
