// How the program tells of errors, problems and passing states.  The run
// mode installs the reporter in force (console lines outside the browse,
// boxes on the screen during it); the code that reports calls it and
// always gets control back, so only the top decides how the program ends.
#pragma once

#include <string_view>

struct Window;

struct Reporter {
  // An error.  The console's records that the run failed as well.
  void (*error)(std::string_view message);
  // A problem told on the way, the run going on (beep: a beep first, on
  // the screen).
  void (*problem)(std::string_view message, bool beep);
  // A state shown while work goes on, and its end (w: the box, if any).
  void (*openStatus)(Window*& w, std::string_view text);
  void (*closeStatus)(Window*& w);
  // The tree's edits wait for the end of the browse to be saved.
  bool editsSavedAtEnd;
};

// Lines at the cursor: errors and problems on standard error, states on
// standard output.
extern const Reporter kConsoleLines;
// The browse's: a beep and a message box for an error, boxes for states.
extern const Reporter kScreenBoxes;
// The reporter in force; ResetScreenState puts kConsoleLines back.
extern Reporter reporter;
