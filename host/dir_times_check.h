// Looking at many directories at once, for a check of a whole tree: one
// stat of each directory's host path, no folder opened and nothing listed,
// so that threads compare every directory of a drive with its recorded time
// in a fraction of a scan's time.
#pragma once

#include <cstdint>
#include <string_view>

// The modification time of the directory dirPath (a DOS path) in
// nanoseconds since 1970, by one stat that follows no link at its end.
// 3 when it is missing or no directory.  Several threads may ask at once.
// A folder above it swapped for a link is followed: the time is only a
// hint, and a directory whose time changed is listed by DosListSubdirs,
// which follows none.
int DosDirTimeByStat(std::string_view dirPath, int64_t& nanoseconds);
