// The benchmark program that bench/run drives: one measurement per run, on a
// host directory mapped as drive C:, printed as "key value" lines.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "frame/dos/dos.h"
#include "frame/globals.h"
#include "frame/settings.h"
#include "screen/colors.h"
#include "screen/console.h"
#include "screen/screen.h"
#include "tree/dir_tree.h"
#include "tree/scan.h"
#include "tree/structure_file.h"

namespace {

std::string consoleSink;

double WallMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void MapDrive(const std::string& root) {
  if (chdir(root.c_str()) != 0) {
    std::fprintf(stderr, "zav_bench: cannot enter %s\n", root.c_str());
    std::exit(2);
  }
  DosSetDriveMap("C=" + root);
  InitGlobals();
  DefaultSettings();
  UseHeadlessScreen(25, 80);
  colors = kColourColors;
  CaptureConsole(&consoleSink);
  treeDrive = "C:";
  startDir = workPath = entryDir = "C:\\";
}

void Report(const char* what, double wall, double cpu) {
  std::printf("%s_wall_ms %.3f\n%s_cpu_ms %.3f\n", what, wall, what, cpu);
}

void ReportTree() {
  std::printf("nodes %d\nlines %d\ntree_bytes %zu\n", nodeCount, lineCount, TreeMemoryBytes());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zav_bench scan|load|save|idle ROOT\n");
    return 2;
  }
  std::string_view what = argv[1];
  MapDrive(argv[2]);
  long baseKb = PeakKb();
  double wall = WallMs(), cpu = CpuMs();
  if (what == "scan") {
    BuildTree(false);
    Report("scan", WallMs() - wall, CpuMs() - cpu);
    ReportTree();
  } else if (what == "load") {
    BuildTree(true);
    Report("load", WallMs() - wall, CpuMs() - cpu);
    ReportTree();
  } else if (what == "save") {
    BuildTree(false);
    wall = WallMs();
    cpu = CpuMs();
    SaveTree();
    Report("save", WallMs() - wall, CpuMs() - cpu);
    ReportTree();
  } else if (what == "parse") {
    OpenTreeFile();
    std::vector<FileRecord> list;
    size_t records = 0;
    for (int i = 0; i < 100001; ++i) {
      NextFileList(list);
      records += list.size();
    }
    Report("parse", WallMs() - wall, CpuMs() - cpu);
    std::printf("records %zu\n", records);
    CloseTreeFile();
  } else if (what == "read") {
    OpenTreeFile();
    Report("read", WallMs() - wall, CpuMs() - cpu);
    CloseTreeFile();
  } else if (what != "idle") {
    std::fprintf(stderr, "zav_bench: unknown measurement %s\n", argv[1]);
    return 2;
  }
  std::printf("base_peak_kb %ld\npeak_kb %ld\n", baseKb, PeakKb());
  return 0;
}
