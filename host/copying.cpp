// Copying a file's contents: the host's own copy where it has one, and the
// stretches of data between a sparse file's holes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/dos.h"
#include "host/dos_host.h"
#include "host/os.h"

// done may be less than count: one host call is made, repeated only after EINTR.
int DosCopyRange(DosHandle in, DosHandle out, size_t count, size_t& done) {
  done = 0;
  for (;;) {
    const ssize_t n = OsCopyRange(in, out, count);
    if (n >= 0) {
      done = static_cast<size_t>(n);
      return kDosOk;
    }
    if (errno == EINTR) continue;
    // The host cannot copy between this pair of handles; kDosInvalidFunction sets that apart from
    // other failures.
    const bool unable = errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                        errno == EOPNOTSUPP || errno == EBADF || errno == ETXTBSY;
    return unable ? kDosInvalidFunction : DosErrorFromErrno(errno);
  }
}

bool DosHasHoles(DosHandle handle) {
  constexpr uint64_t kBlockUnit = 512;  // what st_blocks counts in
  struct stat st;
  // A 1,000,000-byte file with 8 blocks stores 4096 bytes, so it has holes; a failed fstat counts
  // as none.
  return fstat(handle, &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<uint64_t>(st.st_blocks) * kBlockUnit < static_cast<uint64_t>(st.st_size);
}

int DosNextData(DosHandle handle, uint64_t offset, uint64_t& start, uint64_t& end) {
  const uint64_t size = DosFileSize(handle);
  // Stays so when no data follows offset: an empty stretch at the file's end.
  start = end = size;
  if (offset >= size) return kDosOk;
  off_t data = 0, hole = 0;
  const int failure = OsNextData(handle, static_cast<off_t>(offset), data, hole);
  if (failure == ENXIO) return kDosOk;
  if (failure != 0) return DosErrorFromErrno(failure);
  // Growth since the size was read could put either bound past it.
  start = std::min(static_cast<uint64_t>(data), size);
  end = std::min(static_cast<uint64_t>(hole), size);
  return kDosOk;
}
