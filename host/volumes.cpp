// Which volume an entry lies on: its device, and its mount where the host
// tells it (os.h).
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "host/dos_host.h"
#include "host/os.h"

bool StatPath(const std::string& path, bool follow, EntryStat& out) {
  return OsStatEntry(AT_FDCWD, path.c_str(), follow, out);
}

bool SameVolume(const VolumeId& a, const VolumeId& b) {
  if (a.device != b.device) return false;
  // Mount id 0 stands for unknown and matches whatever the other side has, so ids 5 and 7 on one
  // device differ while 5 and 0 agree.
  return a.mountId == 0 || b.mountId == 0 || a.mountId == b.mountId;
}

bool OnOtherVolume(const EntryStat& entry, const VolumeId& root) {
  return entry.mountRoot || !SameVolume(entry.volume, root);
}

int DosGetVolume(std::string_view dirPath, VolumeId& volume) {
  HostPath where;
  const int err = ResolvePath(dirPath, where);
  if (err != kDosOk) return err;
  EntryStat st;
  // The last component is not followed, so a link left there fails the directory test below.
  // volume is written on success alone.
  if (!StatPath(where.host, false, st)) return DosErrorFromErrno(errno, true);
  if (!S_ISDIR(st.st.st_mode)) return kDosPathNotFound;
  volume = st.volume;
  return kDosOk;
}
