// Where the structure file of each drive and its times really live: per-user
// cache files, so that a drive's root (often "/" or a home folder) is never
// written, and no name in it is ever taken for them.
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "host/dos.h"
#include "host/dos_host.h"

namespace {

// The user's home folder: $HOME when it is absolute, else the account's;
// empty when neither names one.  It may not exist.
std::string HomeFolder() {
  const char* home = getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const passwd* user = getpwuid(getuid());
  if (user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/') return user->pw_dir;
  return {};
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// $XDG_CACHE_HOME when it is absolute (a relative one is ignored, as the
// XDG rules say), else ~/.cache when the home folder exists; empty when
// there is no such place: the structure file is then never written.
std::string CacheBase() {
  const char* xdg = getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const std::string home = HomeFolder();
  if (home.empty() || !IsDirectory(home)) return {};
  return home + "/.cache";
}

// Whether level is the home folder, missing: the program never makes it (a
// home that does not exist is the system's matter, not the cache's).
bool IsMissingHome(const std::string& level) {
  std::string home = HomeFolder();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return level == home && !IsDirectory(level);
}

std::string StructureFolder() {
  std::string base = CacheBase();
  return base.empty() ? base : base + "/zav";
}

uint64_t NameHash(std::string_view text) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// The root with '%' and '/' escaped: an injective mapping, so two roots never
// share a file.  A root too long for one file name keeps its first part and
// gets a hash of the whole (collisions then become merely improbable).
std::string CacheFileBase(const std::string& hostRoot) {
  std::string name;
  for (char c : hostRoot) {
    if (c == '%') {
      name += "%25";
    } else if (c == '/') {
      name += "%2F";
    } else {
      name += c;
    }
  }
  constexpr size_t kSuffixRoom = 30;
  if (name.size() + kSuffixRoom > kMaxNameBytes) {
    char hash[24];
    snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(NameHash(hostRoot)));
    name.resize(kMaxNameBytes - kSuffixRoom);
    name += hash;
  }
  return name;
}

std::string_view CacheFileSuffix(CacheFileKind kind) {
  switch (kind) {
    case CacheFileKind::kTimes: return ".times";
    case CacheFileKind::kHistory: return ".history";
    case CacheFileKind::kNameIndex: return ".names";
    case CacheFileKind::kStructure: break;
  }
  return ".tree";
}

}  // namespace

int StructureCachePath(const std::string& hostRoot, std::string& cacheFile, std::string_view suffix) {
  std::string folder = StructureFolder();
  if (folder.empty()) return kDosPathNotFound;
  cacheFile = folder + "/" + CacheFileBase(hostRoot);
  cacheFile += suffix;
  return kDosOk;
}

int DosCacheFilePath(char drive, CacheFileKind kind, std::string& host) {
  const DriveState* state = FindDriveState(drive);
  if (state == nullptr) return kDosInvalidDrive;
  return StructureCachePath(state->hostRoot, host, CacheFileSuffix(kind));
}

// Only a name straight inside the cache folder: these services never reach
// anything else of the host.
int ResolveCacheFile(std::string_view host, HostPath& out) {
  const std::string folder = StructureFolder();
  const size_t slash = host.rfind('/');
  if (folder.empty() || slash == std::string_view::npos || host.substr(0, slash) != folder ||
      slash + 1 == host.size() || host.find('\0') != std::string_view::npos)
    return kDosAccessDenied;
  const std::string_view name = host.substr(slash + 1);
  if (name == "." || name == "..") return kDosAccessDenied;
  out = {};
  out.host = host;
  out.inCache = true;
  return kDosOk;
}

bool DosStructureCacheKnown() { return !StructureFolder().empty(); }

int EnsureStructureFolder() {
  std::string folder = StructureFolder();
  if (folder.empty()) return kDosPathNotFound;
  struct stat st;
  if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? kDosOk : kDosPathNotFound;
  // Make every missing level, the cache base included, but never the home.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    std::string level = folder.substr(0, slash);
    if (IsMissingHome(level)) return kDosPathNotFound;
    if (mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return DosErrorFromErrno(errno, true);
    if (slash == std::string::npos) break;
  }
  return kDosOk;
}
