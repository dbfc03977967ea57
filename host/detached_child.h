// Work that goes on after the program has answered its user: a child in a
// session of its own, at the lowest priority, holding nothing of the
// terminal or of the parent's open files, so that neither the shell nor a
// pipe reading the program's output waits for it.  And the lock that keeps
// two such children from working on the same file at once.
#pragma once

#include <string_view>

#include "host/dos.h"

// Starts work in such a child and returns at once with the child's process
// id (-1 when none could start).  The child's standard input and outputs
// are /dev/null, every other descriptor is closed, the end signals act as
// usual, and it ends when work returns, without the parent's exit handlers.
int DosStartDetached(void (*work)());

// Takes the lock file host (a name straight inside the cache folder, made
// when missing) without waiting: kDosOk with handle holding the lock until
// DosClose(handle); 5 when someone else holds it.
int DosTryLockCacheFile(std::string_view host, DosHandle& handle);
