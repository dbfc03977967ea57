// Whether the terminal type can show the full screen.  Kept apart from the
// back end: <term.h> defines macros for every terminfo capability.
#include <cstdlib>

#include "screen/screen_internal.h"
// After every other header: <term.h>'s macros would rename their words.
#include <curses.h>
#include <term.h>

bool TerminalTypeUsable(int fd, std::string& error) {
  const char* term = std::getenv("TERM");
  const std::string name = term != nullptr ? term : "";
  if (name.empty()) {
    error = "ZAV cannot use the terminal: TERM is not set";
    return false;
  }
  int status = 0;  // given, so that a failure is told here and nothing exits
  if (setupterm(name.c_str(), fd, &status) != OK) {
    error = "ZAV cannot use the terminal type \"" + name + "\": terminfo does not describe it";
    return false;
  }
  // A type that cannot put the cursor anywhere (dumb, a printing terminal)
  // would draw a broken screen.
  const char* move = tigetstr("cup");
  const bool addressable = move != nullptr && move != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!addressable) {
    error = "ZAV cannot use the terminal type \"" + name + "\": it cannot move the cursor";
  }
  return addressable;
}
