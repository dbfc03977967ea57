// Drives, current directories and the translation between DOS and host paths.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "host/dos.h"
#include "host/dos_host.h"

namespace {

// Slot 0 is A:, slot 25 is Z:, so letters must be upper case before they index it. It keeps each
// drive's current directory, while the process has just one working directory.
std::array<DriveState, 26> driveStates;
// Rebuilt from driveStates on each new map. DriveHolding relies on the letter order to settle
// ties, and after setup the list has at least one entry, because the defaults map C:.
std::vector<DriveMapping> driveList;  // mapped drives in letter order
char currentDrive = 'C';
bool drivesReady = false;

char UpperLetter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsLetter(char c) {
  c = UpperLetter(c);
  return c >= 'A' && c <= 'Z';
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDrivePrefix(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && IsLetter(path[0]);
}

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// "C:\" is three bytes long and the one form of a full path that ends in a backslash. Other code
// here takes a length of 3 to mean the root.
std::string RootPath(char letter) {
  std::string root(1, letter);
  root += ":\\";
  return root;
}

// The canonical host directory of a map entry's path, empty when the entry
// is unusable (relative, "~user", missing, not a directory, too long).
std::string CanonicalRoot(std::string_view given) {
  std::string path;
  if (!given.empty() && given.front() == '/') {
    path = given;
  } else if (given == "~" || given.substr(0, 2) == "~/") {
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    path = home;
    // Drops just the "~": "~/proj" adds "/proj", and a bare "~" adds nothing.
    path += given.substr(1);
  } else {
    return {};
  }
  if (path.size() > kMaxPathBytes) return {};
  char resolved[PATH_MAX];
  // Resolves links, ".." and trailing slashes, so a root can be compared byte by byte with what
  // getcwd reports. It fails on a path that does not exist.
  if (realpath(path.c_str(), resolved) == nullptr) return {};
  struct stat st;
  if (stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return resolved;
}

// Expects an upper-case letter and a root from CanonicalRoot or "/". A second call for a letter
// replaces its root and puts its current directory back at the root.
void MapDrive(char letter, const std::string& root) {
  DriveState& drive = driveStates[letter - 'A'];
  EntryStat st;
  drive.mapped = true;
  drive.hostRoot = root;
  drive.currentDir = RootPath(letter);
  if (StatPath(root, true, st)) drive.rootVolume = st.volume;
}

void ParseDriveMap(std::string_view map) {
  while (!map.empty()) {
    size_t end = map.find(';');
    std::string_view entry = TrimSpaces(map.substr(0, end));
    map = end == std::string_view::npos ? std::string_view() : map.substr(end + 1);
    // Skips a bad entry without giving up the rest. "D=" is too short, "1=/" has no letter, and
    // "GG=/" has no '=' in second place.
    if (entry.size() < 3 || !IsLetter(entry[0]) || entry[1] != '=') continue;
    std::string root = CanonicalRoot(TrimSpaces(entry.substr(2)));
    if (!root.empty()) MapDrive(UpperLetter(entry[0]), root);  // later wins
  }
}

void MapDefaultDrives() {
  MapDrive('C', "/");
  const char* home = getenv("HOME");
  if (home == nullptr) return;
  std::string root = CanonicalRoot("~");
  // A home of "/" gets no H:, since C: already has that root.
  if (!root.empty() && root != "/") MapDrive('H', root);
}

// Length of root as a prefix of host on a component boundary, or -1.
long RootPrefixLength(const std::string& root, std::string_view host) {
  // "/" is the one root that ends in a slash, so the boundary test below would not work for it. It
  // holds every absolute path, with length 1, and so loses to any deeper root.
  if (root == "/") return host.empty() || host[0] != '/' ? -1 : 1;
  if (host.substr(0, root.size()) != root) return -1;
  // With root "/t/drive", "/t/drive/A" passes, but "/t/drivex" has 'x' where the slash must be.
  if (host.size() > root.size() && host[root.size()] != '/') return -1;
  return static_cast<long>(root.size());
}

// The drive whose root is the longest prefix of host; the lowest letter
// among equal roots.  0 when none.
char DriveHolding(std::string_view host) {
  char best = 0;
  long bestLength = -1;
  for (const DriveMapping& mapping : driveList) {
    long length = RootPrefixLength(mapping.hostRoot, host);
    // Strictly greater, so among equal roots the first one in letter order stays.
    if (length > bestLength) {
      bestLength = length;
      best = mapping.letter;
    }
  }
  return best;
}

// Resolves "." and ".." and doubled slashes of an absolute host path without
// touching the disk; ".." at "/" stays at "/".
std::string NormalizeHost(std::string_view host) {
  std::string out;
  size_t pos = 0;
  while (pos < host.size()) {
    while (pos < host.size() && host[pos] == '/') ++pos;
    size_t end = host.find('/', pos);
    if (end == std::string_view::npos) end = host.size();
    std::string_view comp = host.substr(pos, end - pos);
    pos = end;
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      // Cuts the last component with its slash: "/a/b" becomes "/a", and "/a" becomes empty. This
      // goes by the text alone, so ".." after a link drops the link's name, not the target's last
      // folder.
      size_t cut = out.rfind('/');
      out.resize(cut == std::string::npos ? 0 : cut);
      continue;
    }
    out += '/';
    out += comp;
  }
  return out.empty() ? "/" : out;
}

int HostToDosOnDrive(char letter, std::string_view host, std::string& dosPath) {
  const DriveState& drive = driveStates[letter - 'A'];
  // The host path must be normalized and lie under this drive's root. What is left is empty or
  // starts with '/': "/t/drive/A/B" under "/t/drive" leaves "/A/B". A root of "/" is not cut,
  // since its slash is the one the loop removes first.
  std::string_view rest = host.substr(drive.hostRoot == "/" ? 0 : drive.hostRoot.size());
  std::string out = RootPath(letter);
  bool first = true;
  while (!rest.empty()) {
    rest.remove_prefix(1);  // the '/'
    size_t end = rest.find('/');
    std::string_view comp = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    std::string name;
    if (!DosNameOf(comp, name)) return kDosPathNotFound;
    if (!first) out += '\\';
    out += name;
    first = false;
  }
  if (out.size() > kMaxPathBytes) return kDosPathNotFound;
  // Assigned only at the end, so a failure leaves the caller's string as it was.
  dosPath = std::move(out);
  return kDosOk;
}

// Host path of a full DOS path ("C:\A\B"), without the structure-file map.
std::string PlainHostPath(const DriveState& drive, std::string_view fullDos) {
  std::string_view rest = fullDos.substr(3);
  std::string host = drive.hostRoot;
  if (rest.empty()) return host;
  if (host != "/") host += '/';
  // Translates one component at a time, because HostNameOf can put real backslashes into a host
  // name. "A\B" under "/t/drive" gives "/t/drive/A/B". The last component has no separator after
  // it and ends the loop.
  for (size_t cut = rest.find('\\');; cut = rest.find('\\')) {
    host += HostNameOf(rest.substr(0, cut));
    if (cut == std::string_view::npos) break;
    host += '/';
    rest.remove_prefix(cut + 1);
  }
  return host;
}

// The working directory becomes the current drive's current directory; when
// that has gone, the drive's root.
void FollowCurrentDrive() {
  DriveState& drive = driveStates[currentDrive - 'A'];
  // Goes by the recorded DOS directory, not by where the process is now, so it also serves to undo
  // a chdir that DosChangeDir rejects.
  if (chdir(PlainHostPath(drive, drive.currentDir).c_str()) == 0) return;
  drive.currentDir = RootPath(currentDrive);
  if (chdir(drive.hostRoot.c_str()) != 0) {
    // Nothing better to do: the drive's root itself is gone.
  }
}

void PickCurrentDriveFromWorkingDir() {
  char cwd[PATH_MAX];
  char letter = 0;
  if (getcwd(cwd, sizeof cwd) != nullptr) letter = DriveHolding(cwd);
  if (letter == 0) {
    // No drive holds the working directory, so the process itself is moved to the first drive.
    currentDrive = driveList.front().letter;
    FollowCurrentDrive();
    return;
  }
  currentDrive = letter;
  std::string dosPath;
  if (HostToDosOnDrive(letter, cwd, dosPath) == kDosOk) {
    // Only the record changes, as the process is already there. With D: at "/t/d1" and a working
    // directory of "/t/d1/sub" it becomes "D:\sub".
    driveStates[letter - 'A'].currentDir = dosPath;
  } else {
    FollowCurrentDrive();  // not expressible as a DOS path: the root
  }
}

}  // namespace

// ---- Host names ----------------------------------------------------------

std::string HostNameOf(std::string_view dosName) {
  std::string host;
  host.reserve(dosName.size());
  for (size_t at = dosName.find(kHostBackslashStandIn); at != std::string_view::npos;
       at = dosName.find(kHostBackslashStandIn)) {
    host.append(dosName.substr(0, at));
    host += '\\';
    dosName.remove_prefix(at + kHostBackslashStandIn.size());
  }
  host.append(dosName);
  return host;
}

// The stand-in cannot overlap itself, nor form across a stand-in and the
// bytes around it, so the name maps back exactly.
bool DosNameOf(std::string_view hostName, std::string& dosName) {
  // Such a name would turn into one with a backslash on the way back, and so name a different
  // file.
  if (hostName.find(kHostBackslashStandIn) != std::string_view::npos) return false;
  dosName.clear();
  for (char c : hostName) {
    if (c == '\\') {
      dosName.append(kHostBackslashStandIn);
    } else {
      dosName += c;
    }
  }
  // Measured after the replacement, which can lengthen a name past the limit. On false, dosName
  // may already have been overwritten.
  return dosName.size() <= kMaxNameBytes;
}

// ---- Drives --------------------------------------------------------------

void DosInit() {
  // Takes only the time category from the environment; the other locale categories stay as they
  // were.
  setlocale(LC_TIME, "");
  const char* map = getenv("ZAV_DRIVES");
  DosSetDriveMap(map == nullptr ? "" : map);
}

// Replaces the whole map and forgets every drive's current directory. It can also change the
// process's working directory, through PickCurrentDriveFromWorkingDir.
void DosSetDriveMap(std::string_view map) {
  ForgetKeptFolders();
  drivesReady = true;
  driveStates = {};
  ParseDriveMap(map);
  bool any = false;
  for (const DriveState& drive : driveStates) any = any || drive.mapped;
  // One usable entry is enough to leave out the defaults, so a map of just "E=/x" gives no C:.
  if (!any) MapDefaultDrives();
  driveList.clear();
  for (int i = 0; i < 26; ++i) {
    if (driveStates[i].mapped) {
      driveList.push_back({static_cast<char>('A' + i), driveStates[i].hostRoot});
    }
  }
  // Must come after driveList is rebuilt, since the search for the holding drive and the fallback
  // both read it.
  PickCurrentDriveFromWorkingDir();
}

// Sets up the drives on first use, so the public calls work without DosInit. Once a map has been
// set, ZAV_DRIVES is not read here again.
void EnsureDrives() {
  if (drivesReady) return;
  const char* map = getenv("ZAV_DRIVES");
  DosSetDriveMap(map == nullptr ? "" : map);
}

// Takes either case and returns null for an unmapped letter or a non-letter. The pointer leads
// into driveStates, whose contents the next DosSetDriveMap replaces.
DriveState* FindDriveState(char letter) {
  EnsureDrives();
  letter = UpperLetter(letter);
  if (letter < 'A' || letter > 'Z' || !driveStates[letter - 'A'].mapped) return nullptr;
  return &driveStates[letter - 'A'];
}

const std::vector<DriveMapping>& DosDrives() {
  EnsureDrives();
  return driveList;
}

char DosCurrentDrive() {
  EnsureDrives();
  return currentDrive;
}

// The result is 26 whether or not the drive exists. A caller learns of failure by reading
// DosCurrentDrive back, as DosChangeDir does.
int DosSelectDrive(char letter) {
  if (FindDriveState(letter) != nullptr) {
    currentDrive = UpperLetter(letter);
    FollowCurrentDrive();
  }
  return 26;
}

bool DosDriveExists(char letter) { return FindDriveState(letter) != nullptr; }

char DosEnclosingDrive(char letter) {
  const DriveState* drive = FindDriveState(letter);
  if (drive == nullptr || drive->hostRoot == "/") return 0;
  const size_t slash = drive->hostRoot.rfind('/');
  // Searches from the parent folder, so neither the drive itself nor one with the same root can
  // match. "/a/b" searches "/a"; for "/b" the slash is at 0, and the minimum of 1 keeps "/".
  return DriveHolding(drive->hostRoot.substr(0, std::max<size_t>(slash, 1)));
}

// ---- Current directory ---------------------------------------------------

int DosGetCurrentDir(int drive, std::string& path) {
  EnsureDrives();
  // 0 means the current drive, 1 is A:, 3 is C: and 26 is Z:.
  if (drive < 0 || drive > 26) return kDosInvalidDrive;
  char letter = drive == 0 ? currentDrive : static_cast<char>('A' + drive - 1);
  const DriveState* state = FindDriveState(letter);
  if (state == nullptr) return kDosInvalidDrive;
  path = state->currentDir;
  return kDosOk;
}

int DosChangeDir(std::string_view path) {
  EnsureDrives();
  if (HasDrivePrefix(path)) {
    char letter = UpperLetter(path[0]);
    // The drive changes before the directory is tried and stays changed if that fails. From here
    // on the path resolves on the current drive, which FollowCurrentDrive below depends on.
    DosSelectDrive(letter);
    if (DosCurrentDrive() != letter) return kDosInvalidDrive;
    if (path.size() == 2) return kDosOk;
  }
  HostPath target;
  int err = ResolvePath(path, target);
  if (err != kDosOk) return err;
  if (chdir(target.host.c_str()) != 0) return DosErrorFromErrno(errno, true);
  // A symbolic link is never a directory here, also not on the way to one:
  // the tree could not hold such a current directory.  Checked where the
  // change arrived, so that no link swapped in after a check slips through.
  char real[PATH_MAX];
  // getcwd gives the path with links resolved, while target.host is the canonical root plus the
  // names as asked for. They differ when a link was followed.
  if (getcwd(real, sizeof real) == nullptr || target.host != real) {
    FollowCurrentDrive();  // back to the drive's own directory
    return kDosPathNotFound;
  }
  // Recorded only once the process has arrived, so a failed change leaves the drive's directory as
  // it was.
  driveStates[target.drive - 'A'].currentDir = target.dosPath;
  return kDosOk;
}

namespace {

constexpr char kNotARegularFile[] = "not a regular file";

// Opens the file the directory is handed on in, emptied: a regular file or
// a new one, never through a link, and never anything that could block
// the end (a fifo) or is no file (a directory, a device).  -1 with why.
int OpenLastingFile(const char* file, std::string& why) {
  struct stat st;
  // lstat looks at a link itself, so a link is refused here. A missing file passes and is created
  // below.
  if (lstat(file, &st) == 0 && !S_ISREG(st.st_mode)) {
    why = kNotARegularFile;
    return -1;
  }
  // O_NOFOLLOW and O_NONBLOCK cover a link or fifo that appears after the lstat. O_TRUNC is left
  // out on purpose: the file is emptied only once fstat has shown the opened file to be a regular
  // one.
  const int fd =
      open(file, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ftruncate(fd, 0) != 0) {
    why = S_ISREG(st.st_mode) ? std::strerror(errno) : kNotARegularFile;
    close(fd);
    return -1;
  }
  return fd;
}

// Writes all of text to fd; false with why.
bool WriteAllOf(int fd, const std::string& text, std::string& why) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    // A write cut off by a signal before it wrote anything is tried again; a partial one just
    // advances done. A write of 0 bytes sets no errno, so it is reported as a full disk.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = std::strerror(n < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool DosWriteLastingDirectory(std::string& failure) {
  const char* file = getenv("ZAV_CWD_FILE");
  // Without a file name there is nothing to hand on, which counts as success.
  if (file == nullptr || file[0] == '\0') return true;
  EnsureDrives();
  const DriveState& drive = driveStates[currentDrive - 'A'];
  std::string why;
  const int fd = OpenLastingFile(file, why);
  bool written = fd >= 0 && WriteAllOf(fd, PlainHostPath(drive, drive.currentDir), why);
  // Some write errors show up only at close. An earlier error keeps its own message.
  if (fd >= 0 && close(fd) != 0 && written) {
    why = std::strerror(errno);
    written = false;
  }
  if (!written) failure = std::string(file) + ": " + why;
  return written;
}

// ---- Path translation ----------------------------------------------------

int DosFullPath(std::string_view path, std::string& full) {
  EnsureDrives();
  // A NUL would end the path early in the system calls, which would then act on a different file.
  if (path.empty() || path.find('\0') != std::string_view::npos) return kDosPathNotFound;
  char letter = currentDrive;
  if (HasDrivePrefix(path)) {
    letter = UpperLetter(path[0]);
    path.remove_prefix(2);
  }
  const DriveState* drive = FindDriveState(letter);
  if (drive == nullptr) return kDosInvalidDrive;

  std::string out = RootPath(letter);
  // "X", "C:X" and "C:" start from the drive's current directory; "\X" and "C:\X" start from its
  // root.
  if (path.empty() || !IsSeparator(path[0])) out = drive->currentDir;
  while (!path.empty()) {
    size_t end = 0;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string_view comp = path.substr(0, end);
    path.remove_prefix(end < path.size() ? end + 1 : end);
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      // "C:\A\B" is cut at 4 to "C:\A". "C:\A" has its last backslash at 2, so the minimum of 3
      // keeps "C:\". At the root ".." does nothing.
      if (out.size() > 3) out.resize(std::max<size_t>(out.rfind('\\'), 3));
      continue;
    }
    if (comp.size() > kMaxNameBytes) return kDosPathNotFound;
    if (out.size() > 3) out += '\\';
    out += comp;
    if (out.size() > kMaxPathBytes) return kDosPathNotFound;
  }
  full = std::move(out);
  return kDosOk;
}

int ResolvePath(std::string_view path, HostPath& out) {
  std::string full;
  int err = DosFullPath(path, full);
  if (err != kDosOk) return err;
  out.drive = full[0];
  out.isRoot = full.size() == 3;
  out.inCache = false;
  // DosFullPath succeeds only for a mapped drive, so the slot can be used without another check.
  out.host = PlainHostPath(driveStates[out.drive - 'A'], full);
  // The host path can be longer than the DOS path, as a deep root replaces "C:\", so it needs its
  // own limit. On this failure out is already partly filled.
  if (out.host.size() > kMaxPathBytes) return kDosPathNotFound;
  out.dosPath = std::move(full);
  return kDosOk;
}

int DosToHostPath(std::string_view path, std::string& host) {
  HostPath resolved;
  int err = ResolvePath(path, resolved);
  if (err == kDosOk) host = std::move(resolved.host);
  return err;
}

int HostToDosPath(std::string_view host, std::string& dosPath) {
  EnsureDrives();
  if (host.empty() || host[0] != '/' || host.find('\0') != std::string_view::npos) {
    return kDosPathNotFound;
  }
  if (host.size() > kMaxPathBytes) return kDosPathNotFound;
  // By text first, so a path under a drive's root need not exist, and a link inside the drive
  // keeps its own name.
  std::string normal = NormalizeHost(host);
  char letter = DriveHolding(normal);
  if (letter == 0) {
    // Reached through a symbolic link, perhaps: try the real path.
    char resolved[PATH_MAX];
    if (realpath(normal.c_str(), resolved) == nullptr) return kDosInvalidDrive;
    normal = resolved;
    letter = DriveHolding(normal);
    if (letter == 0) return kDosInvalidDrive;
  }
  return HostToDosOnDrive(letter, normal, dosPath);
}

int DosDirFromHostPath(std::string_view host, std::string& dosPath) {
  if (host.empty() || host.size() > kMaxPathBytes || host.find('\0') != std::string_view::npos)
    return kDosPathNotFound;
  char resolved[PATH_MAX];
  struct stat st;
  // Also accepts a relative path, which realpath takes from the working directory. With links
  // resolved, the result names real folders, as DosChangeDir demands.
  if (realpath(std::string(host).c_str(), resolved) == nullptr || stat(resolved, &st) != 0 ||
      !S_ISDIR(st.st_mode))
    return kDosPathNotFound;
  return HostToDosPath(resolved, dosPath);
}
