// The height of the terminal a command runs in, for a command whose
// standard output is a pipe (a shell's completion reads it).
#include <sys/ioctl.h>
#include <unistd.h>

#include "host/dos.h"

int DosTerminalRows() {
  struct winsize size{};
  for (int fd : {STDERR_FILENO, STDIN_FILENO, STDOUT_FILENO})
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
  return 0;
}
