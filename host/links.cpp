// Symbolic links: what one points to, and making one.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/dos.h"
#include "host/dos_host.h"
#include "host/entry_place.h"

namespace {

// The link's target as DOS can hold it: at most a path's length.
int ReadLinkAt(const EntryPlace& place, std::string& linkTarget) {
  // One byte more than the limit, because readlinkat cuts a long target off without an error: a
  // result of kMaxPathBytes + 1 bytes is the sign that the target does not fit.
  std::string buffer(kMaxPathBytes + 1, '\0');
  const ssize_t length = readlinkat(place.folder, place.name.c_str(), buffer.data(), buffer.size());
  // EINVAL here means that the entry exists but is no symbolic link.
  if (length < 0) return errno == EINVAL ? kDosInvalidFunction : DosErrorFromErrno(errno);
  if (static_cast<size_t>(length) > kMaxPathBytes) return kDosInvalidFunction;
  linkTarget.assign(buffer.data(), static_cast<size_t>(length));
  return kDosOk;
}

}  // namespace

int DosReadLink(std::string_view path, std::string& linkTarget) {
  HostPath target;
  EntryPlace place;
  const int err = OpenPathPlace(path, kDosInvalidFunction, target, place);
  return err != kDosOk ? err : ReadLinkAt(place, linkTarget);
}

int DosMakeLink(std::string_view linkTarget, std::string_view path) {
  HostPath target;
  EntryPlace place;
  const int err = OpenPathPlace(path, kDosAccessDenied, target, place);
  if (err != kDosOk) return err;
  // symlinkat replaces nothing: an entry already at the path fails with EEXIST. The copy supplies
  // the terminating zero that a string_view may lack.
  if (symlinkat(std::string(linkTarget).c_str(), place.folder, place.name.c_str()) != 0)
    return DosErrorFromErrno(errno);
  return kDosOk;
}

// Unlike DosMakeLink this can replace an existing entry: the link is made under a temporary name
// in the same folder, then renamed over the path in one step, so the old entry stays until the new
// link takes its name.
int DosPlaceLink(std::string_view linkTarget, std::string_view path) {
  HostPath target;
  EntryPlace place;
  const int err = OpenPathPlace(path, kDosAccessDenied, target, place);
  if (err != kDosOk) return err;
  const std::string link(linkTarget);
  std::string temp;
  // Only a name already taken leads to another try; temp stays empty if all 100 collide.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (const int named = TemporaryName(temp); named != kDosOk) return named;
    if (symlinkat(link.c_str(), place.folder, temp.c_str()) == 0) break;
    if (errno != EEXIST) return DosErrorFromErrno(errno);
    temp.clear();
  }
  if (temp.empty()) return kDosAccessDenied;
  EntryChecked(place.folder, place.name);
  if (renameat(place.folder, temp.c_str(), place.folder, place.name.c_str()) == 0) return kDosOk;
  // Saved first, since unlinkat may overwrite errno.
  const int failure = errno;
  unlinkat(place.folder, temp.c_str(), 0);
  return DosErrorFromErrno(failure);
}
