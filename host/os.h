// What differs between the operating systems the host layer runs on.  Each
// system has one file that gives these functions, and CMake builds one of
// them: linux/os_linux.cpp uses what Linux alone offers, posix/os_posix.cpp
// keeps to what every POSIX system has (the BSDs, macOS, and Linux too when
// ZAV_PORTABLE_HOST is set), with the same results wherever a fallback can
// give them.  Every other file of the layer keeps to POSIX.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <type_traits>

struct EntryStat;

// ---- Listing a folder ------------------------------------------------------

// What a listing tells of an entry's type without a look at the entry
// itself; kUnknown where the file system does not say.
enum class ListedType : unsigned char { kUnknown, kDirectory, kFile, kOther };

using ListedEntryVisit = void (*)(void* context, const char* name, ListedType type);
// Calls visit for every entry of the open folder fd, "." and ".." among
// them, from where its offset stands; 0, or the errno of a failed read.
int OsListFolder(int fd, ListedEntryVisit visit, void* context);

// OsListFolder with visit(name, type) a callable: no allocation per folder,
// which matters to a scan that lists 100,000 of them.
template <typename Visit>
int ListFolder(int fd, Visit&& visit) {
  using Callable = std::remove_reference_t<Visit>;
  return OsListFolder(
      fd,
      [](void* context, const char* name, ListedType type) {
        (*static_cast<Callable*>(context))(name, type);
      },
      &visit);
}

// ---- Folders and entries ---------------------------------------------------

// Opens a folder only to reach the entries in it, not to list them (where
// the host can, also one that may be passed through but not read): name
// relative to at (AT_FDCWD, or an open folder), following a last symbolic
// link only when followLink.  The descriptor, or -1 with errno set.
int OsOpenFolderToReach(int at, const char* name, bool followLink);

// The record of name in the open folder (name "": the folder itself), with
// the identity of the mount it lies on where the host tells it, following a
// last link only when follow; false with errno set on failure.
bool OsStatEntry(int folder, const char* name, bool follow, EntryStat& out);
// Whether OsStatEntry tells a mount of the drive's own file system (a bind
// mount) from the folder it is mounted in; else the device alone decides.
bool OsTellsMountsOfOneDevice();

// Renames fromName of fromFolder to toName of toFolder unless toName is
// there already: 0, or the errno (EEXIST when toName is taken).
int OsRenameNoReplace(int fromFolder, const char* fromName, int toFolder, const char* toName);

// Sets the mode of name in folder when it is still the entry checked (the
// same device and inode) and no symbolic link: the entry is opened without
// following a link, checked on that handle and changed through it, so that
// an entry swapped meanwhile is never the one changed.  0, or the errno:
// ELOOP for a link, ENOENT for an entry that is no longer the one checked.
int OsChangeEntryMode(int folder, const char* name, const struct stat& checked, mode_t mode);

// ---- Files -------------------------------------------------------------------

// A new, empty file of the open folder that has no name yet, open for
// writing with mode 0600 (a kill before it is named leaves nothing); -1 with
// errno set where the host or the file system makes no such file.
int OsOpenNamelessFile(int folder);
// Gives a file that OsOpenNamelessFile made the name in folder: 0, or the
// errno (EEXIST when the name is taken).
int OsNameFile(int fd, int folder, const char* name);

// Copies up to count bytes from in's offset to out's, moving both on: the
// bytes copied (0 at in's end), or -1 with errno set.  EXDEV, ENOSYS,
// EINVAL, EOPNOTSUPP, EBADF or ETXTBSY: not between these two.
ssize_t OsCopyRange(int in, int out, size_t count);

// The first stretch of data in fd at or after offset, from data up to hole;
// 0, ENXIO when only a hole follows, or another errno.  Where the host
// cannot tell holes, all of the file is data.
int OsNextData(int fd, off_t offset, off_t& data, off_t& hole);

// ---- The program -------------------------------------------------------------

// The absolute path of the running program, empty when unknown.  argv0 is
// the name it was started by, for a host that cannot tell: a name with a
// slash is taken from the current directory, one without is looked for
// along PATH, as the shell found it.
std::string OsProgramPath(std::string_view argv0);
