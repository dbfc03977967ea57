// DOS attributes and packed date-times of host entries, and the services
// that read and set an entry's attributes.
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "host/dos.h"
#include "host/dos_host.h"
#include "host/entry_place.h"
#include "host/os.h"

uint8_t AttrFromStat(const EntryStat& entry, std::string_view name, const VolumeId& root) {
  const struct stat& st = entry.st;
  uint8_t attr = 0;
  if (S_ISDIR(st.st_mode)) {
    attr |= kAttrDirectory;
    if (OnOtherVolume(entry, root)) attr |= kAttrOtherVolume;
  } else if (S_ISREG(st.st_mode)) {
    attr |= kAttrArchive;
  } else {
    attr |= kAttrSystem;  // links, devices, fifos, sockets
  }
  // A link's own mode is always rwx: links are never read-only.
  if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) attr |= kAttrReadOnly;
  if (!name.empty() && name[0] == '.') attr |= kAttrHidden;
  return attr;
}

uint32_t PackDosTime(time_t when) {
  struct tm local;
  if (localtime_r(&when, &local) == nullptr || local.tm_year < 80) {
    return (((0u << 9) | (1u << 5) | 1u) << 16);  // 1980-01-01 00:00:00
  }
  if (local.tm_year > 207) {  // past the last DOS year, 2107
    local = {};
    local.tm_year = 207;
    local.tm_mon = 11;
    local.tm_mday = 31;
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 58;
  }
  uint32_t date = (static_cast<uint32_t>(local.tm_year - 80) << 9) |
                  (static_cast<uint32_t>(local.tm_mon + 1) << 5) |
                  static_cast<uint32_t>(local.tm_mday);
  uint32_t clock = (static_cast<uint32_t>(local.tm_hour) << 11) |
                   (static_cast<uint32_t>(local.tm_min) << 5) |
                   static_cast<uint32_t>(local.tm_sec / 2);
  return (date << 16) | clock;
}

time_t UnpackDosTime(uint32_t packed) {
  struct tm local = {};
  uint32_t date = packed >> 16;
  local.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
  local.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
  local.tm_mday = static_cast<int>(date & 0x1F);
  local.tm_hour = static_cast<int>((packed >> 11) & 0x1F);
  local.tm_min = static_cast<int>((packed >> 5) & 0x3F);
  local.tm_sec = static_cast<int>(packed & 0x1F) * 2;
  local.tm_isdst = -1;  // let the zone's rules decide
  return mktime(&local);
}

DosDateTime DosLocalTime(int64_t seconds) {
  DosDateTime when;
  const time_t host = static_cast<time_t>(seconds);
  struct tm local;
  if (localtime_r(&host, &local) == nullptr) return when;
  when.year = local.tm_year + 1900;
  when.month = local.tm_mon + 1;
  when.day = local.tm_mday;
  when.hour = local.tm_hour;
  when.minute = local.tm_min;
  when.second = local.tm_sec;
  return when;
}

// The entry itself, reached through no link (as every change reaches it).
int DosGetAttr(std::string_view path, uint8_t& attr) {
  HostPath target;
  EntryPlace place;
  const int err = OpenPathPlace(path, kServeRoot, target, place);
  if (err != kDosOk) return err;
  EntryStat st;
  const bool found = target.isRoot ? StatPath(target.host, false, st)
                                   : OsStatEntry(place.folder, place.name.c_str(), false, st);
  if (!found) return EntryError(errno, target);
  if (target.isRoot) {
    attr = kAttrDirectory;
    return kDosOk;
  }
  attr = AttrFromStat(st, LastComponent(target.host), FindDriveState(target.drive)->rootVolume);
  return kDosOk;
}

namespace {

// The mode that attr gives an entry of mode: read-only takes every write
// permission, its absence gives the owner's back.
mode_t ModeWithAttr(mode_t mode, uint8_t attr) {
  if ((attr & kAttrReadOnly) != 0) return mode & ~kWriteBits;
  return (mode & S_IWUSR) == 0 ? mode | S_IWUSR : mode;
}

// Sets attr on the entry of place, whose record is st: on that entry
// alone, never on one that took its name since, nor through a link.
int SetAttrOf(const EntryPlace& place, const struct stat& st, uint8_t attr) {
  if ((attr & kAttrVolume) != 0 || ((attr & kAttrDirectory) != 0 && !S_ISDIR(st.st_mode)))
    return kDosAccessDenied;
  if (S_ISLNK(st.st_mode))  // a link has no write permission of its own to take away
    return (attr & kAttrReadOnly) != 0 ? kDosAccessDenied : kDosOk;
  const mode_t mode = ModeWithAttr(st.st_mode & 07777, attr);
  if (mode == (st.st_mode & 07777)) return kDosOk;
  EntryChecked(place.folder, place.name);
  const int failure = OsChangeEntryMode(place.folder, place.name.c_str(), st, mode);
  if (failure == ELOOP) return kDosAccessDenied;  // a link took the entry's place
  return DosErrorFromErrno(failure);
}

}  // namespace

// Only read-only has a host counterpart (the owner's write permission);
// hidden comes from the name and system and archive have none, so those
// bits are accepted and left.  A link has no mode of its own: it cannot become
// read-only.
int DosSetAttr(std::string_view path, uint8_t attr) {
  HostPath target;
  EntryPlace place;
  const int err = OpenPathPlace(path, kServeRoot, target, place);
  if (err != kDosOk) return err;
  struct stat st;
  if (target.isRoot)
    return lstat(target.host.c_str(), &st) != 0 ? EntryError(errno, target) : kDosAccessDenied;
  const int failure = StatEntry(place, st);
  if (failure != 0) return failure == ENOENT ? kDosFileNotFound : DosErrorFromErrno(failure);
  return SetAttrOf(place, st, attr);
}
