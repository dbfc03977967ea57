// A copy is filled under no name of its own and takes its target's name
// only when it is complete and durable: a copy that fails or is killed
// never leaves a partial file that looks whole, and a file it replaces
// goes only then.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "host/dos.h"
#include "host/dos_host.h"
#include "host/entry_place.h"
#include "host/os.h"

namespace {

// A copy being filled: where it goes, and its temporary name where the
// host gave it one at once.
struct PendingCopy {
  EntryPlace place;
  std::string tempName;
};

std::map<DosHandle, std::unique_ptr<PendingCopy>>& PendingCopies() {
  static std::map<DosHandle, std::unique_ptr<PendingCopy>> pending;
  return pending;
}

// A named temporary is left behind by a kill: the first copy into a
// folder clears those that no live copy holds.  Once per folder and run,
// since a copy of many files would else list the folder for each.
void ClearLeftCopies(const EntryPlace& place) {
  static std::set<std::pair<dev_t, ino_t>> cleared;
  struct stat st;
  if (fstat(place.folder, &st) != 0 || !cleared.insert({st.st_dev, st.st_ino}).second) return;
  RemoveLeftTemporaries(place);
}

// The place of the copy: what stands under the target's name now may be
// anything but a directory (the user chose to replace it).
int OpenCopyPlace(std::string_view path, PendingCopy& copy) {
  HostPath target;
  int err = ResolvePath(path, target);
  if (err != kDosOk) return err;
  if (target.isRoot) return kDosAccessDenied;
  err = OpenTargetPlace(target, kDosAccessDenied, copy.place);
  struct stat st;
  if (err != kDosOk) return err;
  return StatEntry(copy.place, st) == 0 && S_ISDIR(st.st_mode) ? kDosAccessDenied : kDosOk;
}

// Takes from the open file every permission bit beyond allowed.
void NarrowPermissions(int fd, mode_t allowed) {
  struct stat st;
  if (fstat(fd, &st) == 0 && (st.st_mode & 07777 & ~allowed) != 0) fchmod(fd, st.st_mode & allowed);
}

// Puts the filled copy under its target's name: linked there at once when
// it has no name and the target none either, else renamed over it.
int NameCopy(int fd, PendingCopy& copy) {
  const EntryPlace& place = copy.place;
  EntryChecked(place.folder, place.name);
  if (copy.tempName.empty()) {
    const int failure = OsNameFile(fd, place.folder, place.name.c_str());
    if (failure != EEXIST) return DosErrorFromErrno(failure);
    if (const int err = NameTemporary(place, fd, copy.tempName); err != kDosOk) return err;
  }
  if (renameat(place.folder, copy.tempName.c_str(), place.folder, place.name.c_str()) != 0)
    return DosErrorFromErrno(errno);
  copy.tempName.clear();  // it is the target now
  return kDosOk;
}

// Closes the copy's descriptor and forgets it; a temporary name still held
// goes with it.
int Forget(DosHandle handle, PendingCopy& copy) {
  if (!copy.tempName.empty()) unlinkat(copy.place.folder, copy.tempName.c_str(), 0);
  // Closed last: the lock shows the temporary is in use until it is gone.
  const int closed = close(handle) == 0 || errno == EINTR ? kDosOk : DosErrorFromErrno(errno);
  PendingCopies().erase(handle);
  return closed;
}

}  // namespace

int DosCreateCopy(std::string_view path, uint32_t sourcePermissions, DosHandle& handle) {
  auto copy = std::make_unique<PendingCopy>();
  int err = OpenCopyPlace(path, *copy);
  int fd = -1;
  if (err == kDosOk) err = CreateTemporary(copy->place, copy->tempName, fd);
  if (err != kDosOk) return err;
  if (!copy->tempName.empty()) ClearLeftCopies(copy->place);
  NarrowPermissions(fd, static_cast<mode_t>(sourcePermissions) & (S_IRUSR | S_IWUSR));
  handle = fd;
  PendingCopies()[fd] = std::move(copy);
  return kDosOk;
}

int DosPlaceCopy(DosHandle handle) {
  const auto found = PendingCopies().find(handle);
  if (found == PendingCopies().end()) return kDosInvalidHandle;
  PendingCopy& copy = *found->second;
  int err = fsync(handle) == 0 ? kDosOk : DosErrorFromErrno(errno);
  if (err == kDosOk) err = NameCopy(handle, copy);
  if (err == kDosOk) SyncFolder(copy.place);
  const int closed = Forget(handle, copy);
  return err != kDosOk ? err : closed;
}

void DosDropCopy(DosHandle handle) {
  const auto found = PendingCopies().find(handle);
  if (found == PendingCopies().end()) {
    close(handle);
    return;
  }
  Forget(handle, *found->second);
}
