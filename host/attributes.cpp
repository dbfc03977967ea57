// DOS attributes and packed date-times of host entries.
#include <ctime>

#include "host/dos.h"
#include "host/dos_host.h"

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
