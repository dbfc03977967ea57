// Test support: a temporary drive, and a trap for the end of the program.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// Thrown by the EndProgram trap, so a test can watch the program end.
struct ProgramEnded {
  int code;
};

// A temporary folder mapped as drive C: (its "drive" subfolder), with
// XDG_CACHE_HOME pointed at its "cache" subfolder and the current directory
// at C:\.  The globals are reset, the screen is headless (25 x 80), the
// console is captured into console (error lines into errors), and EndProgram throws ProgramEnded.
// Everything is removed again at the end of the test.
struct TempDrive {
  TempDrive();
  ~TempDrive();
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  // Creates the directories (relative host paths, '/'-separated, parents
  // included): MakeDirs({"DOS", "UTIL/A", "UTIL/B", "WIN"}).
  void MakeDirs(const std::vector<std::string>& dirs) const;
  void MakeFile(const std::string& relative, std::string_view content = "") const;
  std::string HostPath(const std::string& relative = "") const;

  std::string base;     // the temporary folder
  std::string root;     // base + "/drive", the root of C:
  std::string cache;    // base + "/cache"
  std::string console;  // captured console output
  std::string errors;   // captured error lines
};

// Runs fn and returns the exit code it ended the program with, or -1 when it
// returned normally.
template <typename Fn>
int ExitCodeOf(Fn&& fn) {
  try {
    fn();
  } catch (const ProgramEnded& ended) {
    return ended.code;
  }
  return -1;
}

// A bind mount of the folder from on the folder to, made in a mount
// namespace of the test's own process (nothing outside it sees the mount),
// and taken away again when the object goes.  made is false where the host
// does not allow it (no privilege, or threads already running), or where
// the host layer tells volumes apart by their device alone (the portable
// build), since a bind mount shares its device: skip then, with kNotMade.
// The namespace numbers its mounts afresh: map the drives again after it.
class BindMount {
 public:
  static constexpr const char* kNotMade =
      "no bind mounts here (they need root and a mount namespace of its own, and a host layer "
      "that tells a mount of the same device apart)";
  BindMount(const std::string& from, const std::string& to);
  ~BindMount();
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;
  bool made = false;

 private:
  std::string target;
};

// A signal to end the program, caught and noted as if it had come from
// outside (DosCatchEndSignals), for the life of the object.
struct PendingEndSignal {
  explicit PendingEndSignal(int signal);
  ~PendingEndSignal();
  PendingEndSignal(const PendingEndSignal&) = delete;
  PendingEndSignal& operator=(const PendingEndSignal&) = delete;
};

// A small file system of its own (a tmpfs of size bytes, "64k") mounted on
// the folder to, in the test's mount namespace as BindMount does; made is
// false where the host does not allow it (skip then).
class TmpfsMount {
 public:
  TmpfsMount(const std::string& to, const std::string& size);
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;
  bool made = false;

 private:
  std::string target;
};

// What lies in a folder, entry by entry, walked without following links:
// each entry's path relative to the folder with its type, size, mode, link
// target and a hash of its contents.  The subtrees named in skipped (host
// paths) are left out.  Compare two with DigestChanges.
using FolderDigest = std::map<std::string, std::string>;
FolderDigest DigestFolder(const std::string& folder, const std::vector<std::string>& skipped = {});
// The entries that differ between two digests, one a line ("-" gone, "+"
// new, "~" changed); "" when none.
std::string DigestChanges(const FolderDigest& before, const FolderDigest& after);

// For the object's life the calling thread is held to permissions as an
// ordinary user is: the superuser's power to read, search and write past
// them is set aside (and given back at the end), so that a test of an
// unreadable folder runs as root too.  Threads started meanwhile inherit it.
class AsOrdinaryUser {
 public:
  AsOrdinaryUser();
  ~AsOrdinaryUser();
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

 private:
  bool dropped = false;
};
