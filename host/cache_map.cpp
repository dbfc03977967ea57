// Cache files read in place: the name index is mapped, so that a lookup
// reads only the pages it touches.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "host/dos.h"
#include "host/dos_host.h"

namespace {

CacheFileIdentity IdentityOf(const struct stat& st) {
  CacheFileIdentity identity;
  identity.bytes = static_cast<uint64_t>(st.st_size);
  identity.device = static_cast<uint64_t>(st.st_dev);
  identity.inode = static_cast<uint64_t>(st.st_ino);
  identity.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return identity;
}

// The cache file's stat record; a link or anything but a regular file is
// no cache file of ours.
int StatCacheFile(std::string_view host, struct stat& st) {
  HostPath target;
  const int err = ResolveCacheFile(host, target);
  if (err != kDosOk) return err;
  if (lstat(target.host.c_str(), &st) != 0) return DosErrorFromErrno(errno);
  return S_ISREG(st.st_mode) ? kDosOk : kDosFileNotFound;
}

}  // namespace

int DosCacheFileIdentity(std::string_view host, CacheFileIdentity& identity) {
  struct stat st;
  const int err = StatCacheFile(host, st);
  if (err == kDosOk) identity = IdentityOf(st);
  return err;
}

int DosMapCacheFile(std::string_view host, MappedCacheFile& map) {
  map = {};
  HostPath target;
  int err = ResolveCacheFile(host, target);
  if (err != kDosOk) return err;
  const int fd = open(target.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return DosErrorFromErrno(errno);
  struct stat st;
  err = fstat(fd, &st) != 0 ? DosErrorFromErrno(errno) : (S_ISREG(st.st_mode) ? kDosOk : kDosFileNotFound);
  if (err == kDosOk && st.st_size > 0) {
    void* data = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) err = DosErrorFromErrno(errno);
    else map.data = static_cast<const uint8_t*>(data);
  }
  if (err == kDosOk) {
    map.identity = IdentityOf(st);
    map.bytes = map.data ? map.identity.bytes : 0;
  }
  close(fd);
  return err;
}

void DosUnmapCacheFile(MappedCacheFile& map) {
  if (map.data) munmap(const_cast<uint8_t*>(map.data), map.bytes);
  map = {};
}
