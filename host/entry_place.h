// How the services that read or change one entry reach it, shared by the
// layer's own files only: the folder that holds the entry, opened by a walk
// down from the drive's root that follows no symbolic link.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos.h"
#include "host/dos_host.h"

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// The folder that holds an entry to be changed, open, and the entry's name
// in it.  Every change works relative to this folder, so a symbolic link
// swapped in on the way after the check cannot lead it elsewhere.  Closed
// when it goes.
struct EntryPlace {
  int folder = -1;
  std::string name;

  EntryPlace() = default;
  EntryPlace(const EntryPlace&) = delete;
  EntryPlace& operator=(const EntryPlace&) = delete;
  ~EntryPlace();
};
void ClosePlace(EntryPlace& place);

// Passed as rootError: a drive's root is served by the caller itself, so
// OpenPathPlace gives kDosOk for it and leaves place closed.
constexpr int kServeRoot = kDosOk;

// The head of every service on one entry named by a DOS path: resolves path
// into target and opens the folder that holds its entry.  A drive's root
// lies in no folder of the drive: rootError for it (see kServeRoot).
int OpenPathPlace(std::string_view path, int rootError, HostPath& target, EntryPlace& place);
// The same for a target already resolved.  sameVolume: every folder on the
// way must lie on the root's file system (5 else).
int OpenTargetPlace(const HostPath& target, int rootError, EntryPlace& place,
                    bool sameVolume = false);

// Opens the folder of target by walking down from the drive's root one
// component at a time (see OpenTargetPlace).
int OpenEntryPlace(const HostPath& target, bool sameVolume, EntryPlace& place);
// The host names of the folders from the drive's root down to target's
// entry, and the entry's own name in leaf.
std::vector<std::string> FolderNamesOf(const HostPath& target, std::string& leaf);
// Tells dosFolderOpenedHook of a folder about to be opened.
void FolderOpened(const char* name);
// The drive's root, as the folder the walks down start from.
int OpenDriveRoot(const DriveState& drive, int& fd);
// Opens folder's subfolder name, following no symbolic link (a link gives
// ENOTDIR).
int OpenSubfolder(int folder, const std::string& name, int& next);
// Opens the directory name of folder for listing, following no link (3).
int OpenListedDirectory(int folder, const std::string& name, int& fd);

// The entry's own lstat record, through its open folder: 0, or the errno.
int StatEntry(const EntryPlace& place, struct stat& st);
// The error of a failed call on an existing-or-not entry: a missing entry
// is 2 when its directory is there, else 3.  A cache file is simply not
// there yet when its folder is missing: 2.
int EntryError(int err, const HostPath& target);

// Between the check of place's entry and its change (see dosEntryCheckedHook).
void EntryChecked(int folder, const std::string& name);

bool IsReadOnlyFile(const struct stat& st);
std::string LastComponent(const std::string& host);
std::string FolderOf(const std::string& host);

// Writes all of data, going on after an interruption; a write of nothing
// is a full disk.
int WriteAll(int fd, const void* data, size_t count, size_t& done);
// Opens place's entry for writing, never through a link and never anything
// but a regular file: a fifo would block the program, a device is no file.
int OpenRegularForWriting(const EntryPlace& place, int flags, mode_t mode, int& fd);
// ---- Temporaries: a file filled before it takes its name ----------------------

// A fresh temporary name: ".zav-" and six random characters.
int TemporaryName(std::string& tempName);
// A new, empty temporary file in place's folder, open for writing with mode
// 0600 and locked for as long as the descriptor is open: a lock that no one
// holds marks one left by a writer that was killed.  Where the host allows
// it the file has no name until it is filled (a kill meanwhile leaves
// nothing); else its name is made now.  tempName is empty until the file
// has a name.
int CreateTemporary(const EntryPlace& place, std::string& tempName, int& fd);
// Gives a nameless temporary its name, so that it can be renamed over the
// target.
int NameTemporary(const EntryPlace& place, int fd, std::string& tempName);
// Removes the temporaries of killed writers from place's folder: those
// that no live writer holds locked.  Another program writing the same
// folder at the same time keeps its own.
void RemoveLeftTemporaries(const EntryPlace& place);
// Makes a rename in place's folder durable; best effort.
void SyncFolder(const EntryPlace& place);

// Opens target for reading (see DosOpen).
int OpenForReading(const HostPath& target, DosHandle& handle);
// Opens dirPath for reading its entries, walking down without links, as
// every deletion does.
int OpenFolderForDeleting(std::string_view dirPath, int& fd);
