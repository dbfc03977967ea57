// Reading and writing open files, their size and position.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/dos.h"
#include "host/dos_host.h"
#include "host/entry_place.h"

// One write may take only part of the data, so the rest is offered again: of 10 bytes with 6
// taken, the next call gets 4 from offset 6. On an error, done still tells how many bytes went
// out.
int WriteAll(int fd, const void* data, size_t count, size_t& done) {
  done = 0;
  const char* bytes = static_cast<const char*>(data);
  while (done < count) {
    ssize_t n = write(fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosErrorFromErrno(errno);
    // Without this a write that takes nothing would repeat forever.
    if (n == 0) return kDosDiskFull;
    done += static_cast<size_t>(n);
  }
  return kDosOk;
}

// The end of the file is no error: asking 8 bytes of a 4-byte file returns kDosOk with done at 4,
// so callers must compare done with count.
int DosRead(DosHandle handle, void* buffer, size_t count, size_t& done) {
  done = 0;
  char* bytes = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = read(handle, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosErrorFromErrno(errno);
    if (n == 0) break;  // end of file
    done += static_cast<size_t>(n);
  }
  return kDosOk;
}

int DosWrite(DosHandle handle, const void* buffer, size_t count, size_t& done) {
  return WriteAll(handle, buffer, count, done);
}

int DosClose(DosHandle handle) {
  // After EINTR the descriptor is closed all the same on Linux.
  if (close(handle) != 0 && errno != EINTR) return DosErrorFromErrno(errno);
  return kDosOk;
}

// A failure also gives 0, the same as an empty file.
uint64_t DosFileSize(DosHandle handle) {
  struct stat st;
  if (fstat(handle, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

// A handle that cannot seek, such as a pipe, counts as at its end, as does a position past the
// size.
bool DosAtEnd(DosHandle handle) {
  const off_t position = lseek(handle, 0, SEEK_CUR);
  return position < 0 || static_cast<uint64_t>(position) >= DosFileSize(handle);
}

int DosSetFileSize(DosHandle handle, uint64_t size) {
  return ftruncate(handle, static_cast<off_t>(size)) == 0 ? kDosOk : DosErrorFromErrno(errno);
}

int DosSeek(DosHandle handle, uint64_t offset) {
  const off_t position = lseek(handle, static_cast<off_t>(offset), SEEK_SET);
  return position >= 0 ? kDosOk : DosErrorFromErrno(errno);
}

// Waits until the kernel has passed the file's written data to the device, which write alone does
// not promise.
int DosCommit(DosHandle handle) {
  return fsync(handle) == 0 ? kDosOk : DosErrorFromErrno(errno);
}
