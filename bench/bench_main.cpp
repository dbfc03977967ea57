// The benchmark program that bench/run drives: one measurement per run, on a
// host directory mapped as drive C:, printed as "key value" lines.
//
//   zav_bench scan ROOT    BuildTree by scanning (ZAV_SCAN_THREADS applies)
//   zav_bench load ROOT    BuildTree from the structure file
//   zav_bench save ROOT    SaveTree of the tree (read from the structure file
//                          when there is one, else scanned)
//   zav_bench keys ROOT    cursor keys on the tree screen (headless)
//   zav_bench files ROOT   the file window on ROOT's files (headless): the
//                          opening, cursor keys, sorts by date and by name
//   zav_bench subtree ROOT DIR
//                          Ctrl-S on C:\DIR (the tree from the structure file)
//   zav_bench kill ROOT DIR
//                          Ctrl-K on C:\DIR, answered Y then N (the tree scanned)
//   zav_bench copy ROOT    C in the file window of C:\src on its one file,
//                          to C:\dst chosen on the tree (the tree scanned)
//   zav_bench place ROOT PERMILLE
//                          the host path of the directory that far down the
//                          outline (the tree from the structure file)
//   zav_bench grow ROOT    ROOT\wide's many subdirectories, new to the tree,
//                          added by the look at a changed directory and by
//                          the file window's listing of it
//   zav_bench idle ROOT    nothing: the process's own peak memory
//   zav_bench run[-quiet] PROGRAM ARGS...
//                          runs a program (quiet: without its output) and
//                          reports its time and peak memory
//
// The structure file lives under XDG_CACHE_HOME, as for the program.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos.h"
#include "core/globals.h"
#include "core/settings.h"
#include "app/run_modes.h"
#include "files/file_list.h"
#include "files/file_window.h"
#include "dirops/subtree.h"
#include "screen/colors.h"
#include "screen/console.h"
#include "screen/reporter.h"
#include "screen/screen.h"
#include "tree/dir_tree.h"
#include "tree/freshness.h"
#include "tree/scan.h"
#include "tree/structure_file.h"
#include "treeview/jump.h"
#include "treeview/tree_commands.h"
#include "treeview/tree_draw.h"
#include "treeview/tree_keys.h"

namespace {

std::string consoleSink;

// The browse's tree screen, as BrowseSession sets it up, or back to none.
void OnTreeScreen(bool on) {
  view.onTreeScreen = on;
  reporter = on ? kScreenBoxes : kConsoleLines;
}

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

// The process's peak resident memory.  VmHWM belongs to this program's own
// memory; getrusage's figure would also hold the launcher's from before
// the exec.
long PeakKb() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  long kb = -1;
  if (status) {
    char line[256];
    while (std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
    std::fclose(status);
  }
  if (kb >= 0) return kb;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Runs argv[0] with its arguments and reports its wall and CPU time and its
// peak memory: started from this small process, its peak is not the one of
// whatever started the benchmark.  quiet: its output goes to /dev/null.
int RunChild(char** argv, bool quiet) {
  double start = WallMs();
  pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    if (quiet) {
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 1);
    }
    execvp(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) return 2;
  double wall = WallMs() - start;
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  std::fflush(stdout);
  std::printf("child_wall_ms %.3f\nchild_cpu_ms %.3f\nchild_peak_kb %ld\n", wall,
              ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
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
  session.treeDrive = "C:";
  session.startDir = session.workPath = session.entryDir = "C:\\";
}

void Report(const char* what, double wall, double cpu) {
  std::printf("%s_wall_ms %.3f\n%s_cpu_ms %.3f\n", what, wall, what, cpu);
}

void ReportTree() {
  std::printf("nodes %d\nlines %d\ntree_bytes %zu\n", tree.nodeCount, tree.lineCount, TreeMemoryBytes());
}

// ---- Cursor keys --------------------------------------------------------------

// The screen's cells, to count what a key changed: the terminal back end
// sends only the cells that differ from what it sent last.
std::vector<Cell> ScreenCells() {
  std::vector<Cell> cells;
  cells.reserve(static_cast<size_t>(screenRows * screenCols));
  for (int r = 1; r <= screenRows; ++r)
    for (int c = 1; c <= screenCols; ++c) cells.push_back(CellAt(r, c));
  return cells;
}

size_t ChangedCells(const std::vector<Cell>& before, const std::vector<Cell>& after) {
  size_t changed = 0;
  for (size_t i = 0; i < before.size(); ++i) changed += !(before[i] == after[i]);
  return changed;
}

// keys key words through the tree key loop, one loop per key (each ended by
// Esc, which only leaves the loop); the median time of one and the cells
// it changed on average.  resting: the Esc comes a moment later, so the
// cursor rests after the key (and the browse looks at its directory).
void TimeKeys(const char* what, const std::vector<KeyWord>& keys, bool resting = false) {
  std::vector<double> times;
  size_t changed = 0;
  for (KeyWord key : keys) {
    std::vector<Cell> before = ScreenCells();
    HeadlessQueueKey(key);
    if (resting) {
      HeadlessQueueKeyAt(kKeyEsc, NowMs() + 1);
    } else {
      HeadlessQueueKey(kKeyEsc);
    }
    double start = WallMs();
    TreeKeyLoop();
    times.push_back((WallMs() - start) * 1000.0);
    changed += ChangedCells(before, ScreenCells());
  }
  std::sort(times.begin(), times.end());
  std::printf("key_%s_us %.2f\nkey_%s_max_us %.2f\nkey_%s_cells %.1f\n", what,
              times[times.size() / 2], what, times.back(), what,
              static_cast<double>(changed) / static_cast<double>(keys.size()));
}

// A tree to measure; there is no measure without one.
void Build(bool fromFile) {
  if (BuildTree(fromFile)) return;
  std::fprintf(stderr, "zav_bench: not enough memory for the tree\n");
  std::exit(1);
}

void KeysBench() {
  Build(true);
  ClearTreeCommands();
  InstallTreeCommands(kViewCommands);
  view.treeKeyHandler = BrowseKeys;
  view.keyBar = &kBrowseBar;
  OnTreeScreen(true);
  DrawScreenFrame();
  SetTreeView(1, 2, screenCols, screenRows - 5, true);
  PlaceCursorAt("C:\\");
  ReportTree();
  // From the top: Down walks the first directories, PgDn pages on, End goes
  // to the last line, a typed letter jumps to the next name with it.
  TimeKeys("down", std::vector<KeyWord>(400, ExtendedKey(kScanDown)));
  PlaceCursorAt("C:\\");
  // The same walk resting after each key: one look at each directory's time.
  TimeKeys("down_rest", std::vector<KeyWord>(400, ExtendedKey(kScanDown)), true);
  PlaceCursorAt("C:\\");
  TimeKeys("pgdn", std::vector<KeyWord>(100, ExtendedKey(kScanPgDn)));
  std::vector<KeyWord> endHome;
  for (int i = 0; i < 20; ++i) {
    endHome.push_back(ExtendedKey(kScanEnd));
    endHome.push_back(ExtendedKey(kScanHome));
  }
  PlaceCursorAt("C:\\");
  TimeKeys("end_home", endHome);
  PlaceCursorAt("C:\\");
  // Each loop ends with Esc, which empties the typed name: every letter is
  // a jump of its own to the next name that starts with it.
  std::vector<KeyWord> letters;
  for (int i = 0; i < 100; ++i) letters.push_back(MakeKey(0, U"smcap"[i % 5]));
  TimeKeys("letter", letters);
  OnTreeScreen(false);
}

// ---- The file window ----------------------------------------------------------

// When each scripted key was handed out: the time between one and the next
// is what the first one took, its drawing included.
std::vector<double> keyReads;
size_t listedFiles = 0;

void NoteKeyRead() {
  keyReads.push_back(WallMs());
  if (keyReads.size() == 1) listedFiles = FileCount();
}

struct ScriptKey {
  KeyWord key;
  const char* what;  // the figure it belongs to, nullptr: none
};

// The median (and the slowest) of the times of the keys with the label what.
void ReportKeys(const std::vector<ScriptKey>& script, const char* what) {
  std::vector<double> times;
  for (size_t i = 0; i + 1 < keyReads.size() && i < script.size(); ++i)
    if (script[i].what && std::string_view(script[i].what) == what)
      times.push_back((keyReads[i + 1] - keyReads[i]) * 1000.0);
  if (times.empty()) return;
  std::sort(times.begin(), times.end());
  std::printf("%s_us %.2f\n%s_max_us %.2f\n", what, times[times.size() / 2], what,
              times.back());
}

void FilesBench() {
  Build(false);
  InstallCommands();
  view.treeKeyHandler = BrowseKeys;
  view.keyBar = &kBrowseBar;
  OnTreeScreen(true);
  DrawScreenFrame();
  SetTreeView(1, 2, screenCols, screenRows - 5, true);
  PlaceCursorAt("C:\\");
  CursorPath();
  std::vector<ScriptKey> script;
  for (int i = 0; i < 400; ++i) script.push_back({ExtendedKey(kScanDown), "down"});
  for (int i = 0; i < 50; ++i) script.push_back({ExtendedKey(kScanPgDn), "pgdn"});
  for (int i = 0; i < 10; ++i) {
    script.push_back({ExtendedKey(kScanEnd), "end_home"});
    script.push_back({ExtendedKey(kScanHome), "end_home"});
  }
  // S opens the sort keys' box; the first letter typed replaces the keys.
  for (const char* keys : {"D", "N"}) {
    script.push_back({MakeKey(0, U'S'), nullptr});
    script.push_back({MakeKey(0, static_cast<char32_t>(keys[0])), nullptr});
    script.push_back({kKeyEnter, keys[0] == 'D' ? "sort_date" : "sort_name"});
  }
  script.push_back({kKeyEsc, nullptr});
  for (const ScriptKey& key : script) HeadlessQueueKey(key.key);
  HeadlessWatchKeyReads(NoteKeyRead);
  const double start = WallMs(), cpu = CpuMs();
  FileWindow("", false);
  const double end = WallMs();
  HeadlessWatchKeyReads(nullptr);
  std::printf("files %zu\nopen_wall_ms %.3f\nwindow_wall_ms %.3f\nwindow_cpu_ms %.3f\n",
              listedFiles, keyReads.empty() ? 0.0 : keyReads.front() - start, end - start,
              CpuMs() - cpu);
  for (const char* what : {"down", "pgdn", "end_home", "sort_date", "sort_name"})
    ReportKeys(script, what);
  OnTreeScreen(false);
}

// ---- The disk commands ---------------------------------------------------------

// A key that arrives only when the program waits for one, on the headless
// clock: no check for a typed key during a long command sees it.
constexpr uint64_t kLateMs = uint64_t{1} << 40;

// The browse mode with every command, the cursor on dir.
void BrowseAt(const std::string& dir) {
  InstallCommands();
  view.treeKeyHandler = BrowseKeys;
  view.keyBar = &kBrowseBar;
  OnTreeScreen(true);
  DrawScreenFrame();
  SetTreeView(1, 2, screenCols, screenRows - 5, true);
  PlaceCursorAt(dir);
  CursorPath();
}

void SubtreeBench(const std::string& dir) {
  Build(true);
  BrowseAt(dir);
  HeadlessQueueKey(kKeyEsc);  // the sum shown, a key takes it away
  const double start = WallMs(), cpu = CpuMs();
  RedrawAfterCommand(SubtreeSize());
  Report("subtree", WallMs() - start, CpuMs() - cpu);
  OnTreeScreen(false);
}

void KillBench(const std::string& dir) {
  Build(false);
  BrowseAt(dir);
  const int before = tree.nodeCount;
  for (char32_t answer : {U'Y', U'N'}) HeadlessQueueKey(MakeKey(0, answer));
  HeadlessQueueKeyAt(kKeyEsc, kLateMs);  // for a message, should there be one
  const double start = WallMs(), cpu = CpuMs();
  RedrawAfterCommand(KillTree());
  Report("kill", WallMs() - start, CpuMs() - cpu);
  std::printf("killed_nodes %d\n", before - tree.nodeCount);
  OnTreeScreen(false);
}

// The file window on C:\src: C on its file, the target typed on the tree
// (d for dst, Enter), then Esc.  The copy is the time from Enter to Esc.
void CopyBench() {
  Build(false);
  BrowseAt("C:\\src");
  const std::vector<ScriptKey> script = {{MakeKey(0, U'C'), nullptr},
                                         {MakeKey(0, U'd'), nullptr},
                                         {kKeyEnter, "copy"},
                                         {kKeyEsc, nullptr}};
  // Esc comes late: typed at once, it would interrupt the copy.
  for (size_t i = 0; i + 1 < script.size(); ++i) HeadlessQueueKey(script[i].key);
  HeadlessQueueKeyAt(script.back().key, kLateMs);
  HeadlessWatchKeyReads(NoteKeyRead);
  FileWindow("", false);
  HeadlessWatchKeyReads(nullptr);
  if (keyReads.size() == script.size())
    std::printf("copy_wall_ms %.3f\n", keyReads[3] - keyReads[2]);
  OnTreeScreen(false);
}

// The directory permille thousandths of the way down the outline.
void PlaceBench(long permille) {
  Build(true);
  const long target = static_cast<long>(tree.nodeCount) * permille / 1000;
  const DirNode* node = tree.treeRoot;
  for (long i = 0; i < target && node->next; ++i) node = node->next;
  std::string host;
  if (DosToHostPath(PathOfNode(node), host) != kDosOk) std::exit(1);
  std::printf("%s\n", host.c_str());
}

// ---- A directory that gains many subdirectories ------------------------------

// The tree of the drive with C:\wide a leaf, as if it had been empty when it
// was listed last: scanned with wide on the skip list, which then holds
// only what it holds by default again.
DirNode* TreeWithWideLeaf() {
  setenv("ZAV_SKIP", "wide", 1);
  Build(false);
  unsetenv("ZAV_SKIP");
  ReadSkipList();
  DirNode* wide = FindNode("C:\\wide");
  if (wide) return wide;
  std::fprintf(stderr, "zav_bench: no directory wide in the drive\n");
  std::exit(2);
}

void GrowBench() {
  DirNode* wide = TreeWithWideLeaf();
  int before = tree.nodeCount;
  wide->listedTime = 1;  // long before its listing changed
  double start = WallMs(), cpu = CpuMs();
  BringUpToDate(wide);
  Report("grow_fresh", WallMs() - start, CpuMs() - cpu);
  std::printf("grow_fresh_added %d\n", tree.nodeCount - before);
  TreeWithWideLeaf();
  BrowseAt("C:\\");
  before = tree.nodeCount;
  start = WallMs();
  cpu = CpuMs();
  ReadFileList("C:\\wide");
  Report("grow_files", WallMs() - start, CpuMs() - cpu);
  std::printf("grow_files_added %d\n", tree.nodeCount - before);
  OnTreeScreen(false);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zav_bench scan|load|save|keys|files|subtree|kill|copy|grow|idle ROOT [DIR]\n");
    return 2;
  }
  std::string_view what = argv[1];
  if (what == "run" || what == "run-quiet") return RunChild(argv + 2, what == "run-quiet");
  MapDrive(argv[2]);
  long baseKb = PeakKb();
  double wall = WallMs(), cpu = CpuMs();
  if (what == "scan") {
    Build(false);
    Report("scan", WallMs() - wall, CpuMs() - cpu);
    ReportTree();
  } else if (what == "load") {
    Build(true);
    Report("load", WallMs() - wall, CpuMs() - cpu);
    ReportTree();
  } else if (what == "save") {
    // From the file when there is one; the first save makes it.
    Build(TreeFileExists());
    wall = WallMs();
    cpu = CpuMs();
    SaveTree();
    Report("save", WallMs() - wall, CpuMs() - cpu);
    ReportTree();
    std::printf("file_bytes %zu\n", SerializeTree().size());
  } else if (what == "keys") {
    KeysBench();
  } else if (what == "files") {
    FilesBench();
  } else if (what == "subtree" && argc > 3) {
    SubtreeBench(std::string("C:\\") + argv[3]);
  } else if (what == "kill" && argc > 3) {
    KillBench(std::string("C:\\") + argv[3]);
  } else if (what == "copy") {
    CopyBench();
  } else if (what == "grow") {
    GrowBench();
  } else if (what == "place" && argc > 3) {
    PlaceBench(std::strtol(argv[3], nullptr, 10));
    return 0;
  } else if (what != "idle") {
    std::fprintf(stderr, "zav_bench: unknown measurement %s\n", argv[1]);
    return 2;
  }
  std::printf("vm_base_kb %ld\nvm_peak_kb %ld\n", baseKb, PeakKb());
  return 0;
}
