// Running other programs: the command shell, and viewing, editing and
// executing a file, each through the command interpreter (COMSPEC, else
// $SHELL, else /bin/sh).  While a child runs it owns the terminal in its
// normal modes; the program's screen comes back afterwards, redrawn at the
// terminal's size of then.
#pragma once

#include <string>
#include <string_view>

#include "files/file_list.h"

// text as one word for the shell: in single quotes, an embedded quote
// written as '\''.
std::string QuoteForShell(std::string_view text);
// command with its first "%" replaced by name, quoted for the shell (a name
// starting with "-" is given as ./name, so it never reads as an option); a
// command without "%" is returned as it is.
std::string SubstituteName(std::string_view command, std::string_view name);
// By the extension, case ignored: the archives the archiver lists, and the
// program files of DOS.  IsExecutable also takes a file of dir (a DOS path)
// that its owner may execute.
bool IsArchive(std::string_view name);
bool IsExecutable(std::string_view dir, std::string_view name);

// Runs command in workPath (empty: the command shell) and comes back to the
// program's screen; wait: "Hit any key" first.  It reports only what keeps
// the interpreter from running ("Dos error number : 2"), then waits for a
// key too.  Afterwards startDir is current again.
void RunCommand(std::string_view command, bool wait);
// Ctrl-D: the command shell, with a prompt that says how to come back.
void CommandShell();
// Enter, E and X of the file window on name, a file of workPath.
void ViewFile(std::string_view name);
void EditFile(std::string_view name);
void ExecuteFile(std::string_view name, std::string_view parameters);

// The file window's commands on its highlighted file: Enter views it (the
// list is shown again), E edits it, X executes it with the parameters
// asked for (a file that is no program: nothing is run), Ctrl-D starts the
// shell; the directory is read again after each of these.
FileNext ViewHighlightedFile();
FileNext EditHighlightedFile();
FileNext ExecuteHighlightedFile();
FileNext ShellFromFileWindow();

// The line that tells the user of the shell how to come back.
std::string ReturnMessage();
// The prompt the shell gets in PS1 (the return message on its own line
// above the shell's usual prompt); empty when its start-up files may set
// their own, so the message is written before the shell starts instead.
std::string ShellPrompt(std::string_view interpreter);
