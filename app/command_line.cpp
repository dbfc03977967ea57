#include "app/command_line.h"

#include "core/globals.h"
#include "host/dos.h"
#include "screen/text.h"

namespace {

// Options look at their second character only: /FILES counts as /F.
// Returns false when reading must stop (the usage note).
bool ReadOption(const std::string& arg) {
  char32_t option = arg.size() > 1 ? UpperChar(static_cast<unsigned char>(arg[1])) : 0;
  switch (option) {
    case U'B': session.forceScan = true; break;
    case U'F': session.runMode = kModeFileSearch; break;
    case U'N': session.saveEnabled = false; break;
    case U'U': session.runMode = kModeDiskUsage; break;
    case U'H':
    case U'?':
      session.runMode = kModeUsage;
      return false;
    default: break;  // unknown options and a lone slash are ignored
  }
  return true;
}

// A directory of the host by that name, as the user typed it.
bool NamesHostDir(const std::string& raw) {
  std::string dosPath;
  return DosDirFromHostPath(raw, dosPath) != kDosPathNotFound;
}

// "/B", "/f", "/?" and every "-" argument are options.  A longer argument
// that starts with "/" is a host path when there is a directory by that
// name ("/usr/local") or it holds another slash, as no option does
// ("/no/such/dir" is a mistyped path); else it is an option by its second
// letter ("/FILES" is /F).  Any other argument with a slash is a host path
// ("../src").
bool IsOption(const std::string& raw) {
  if (raw.empty()) return false;
  if (raw[0] == '-') return true;
  if (raw[0] != '/' || raw.size() < 2) return false;
  return raw.size() == 2 || (raw.find('/', 1) == std::string::npos && !NamesHostDir(raw));
}

bool IsHostPath(std::string_view arg) { return arg.find('/') != std::string_view::npos; }

// A name and a host path are both the directory to go to: a later host
// path replaces what came before.  Names before the last are the words its
// path holds above it ("zav proj api"); raw keeps the case typed.
void TakeName(std::string_view raw) {
  ++session.nameArgs;
  if (!session.argName.empty()) session.jumpWords.push_back(session.jumpCased);
  session.argName = UpperCase(raw);
  session.jumpCased = raw;
  session.argHostPath.clear();
}

// A host path, a drive with or without a name, or a name; arg is raw in
// capitals.
void TakeArgument(const std::string& raw, const std::string& arg) {
  if (IsHostPath(raw)) {
    ++session.nameArgs;
    session.argName.clear();
    session.jumpWords.clear();
    session.argHostPath = raw;  // as typed: host names keep their case
  } else if (arg.size() >= 2 && arg[1] == ':') {
    session.argDrive = arg[0];
    if (arg.size() > 2) TakeName(std::string_view(raw).substr(2));
  } else if (!arg.empty()) {
    TakeName(raw);
  }
}

// An argument that cannot be read: the run ends with the error line.
void UsageError(const std::string& what) {
  session.runMode = kModeUsageError;
  session.usageError = session.programName + ": " + what;
}

// "--list [-0] [D:]": the arguments after it, in any order.
void ReadListArguments(const std::vector<std::string>& args, size_t i) {
  session.runMode = kModeList;
  for (++i; i < args.size(); ++i) {
    const std::string arg = UpperCase(args[i]);
    if (arg == "-0") {
      session.listEnd = '\0';
    } else if (arg.size() == 2 && arg[1] == ':' && arg[0] >= 'A' && arg[0] <= 'Z') {
      session.argDrive = arg[0];
    } else {
      UsageError("--list takes -0 and a drive, not '" + args[i] + "'");
      return;
    }
  }
}

// The long options every command-line tool of the host knows; each ends the
// reading.  One the program does not know is a mistake to point out, as
// every tool of the host does, not one to pass over.
void ReadLongOption(const std::vector<std::string>& args, size_t i, const std::string& arg) {
  const std::string& raw = args[i];
  if (arg == "--HELP" || arg == "--VERSION") {
    session.runMode = arg == "--HELP" ? kModeHelp : kModeVersion;
  } else if (arg == "--SHELL-FUNCTION" || arg.starts_with("--SHELL-FUNCTION=")) {
    // The shell's name follows (or =SHELL); none means the user's $SHELL.
    session.runMode = kModeShellFunction;
    size_t equals = raw.find('=');
    if (equals != std::string::npos) session.shellName = raw.substr(equals + 1);
    else if (i + 1 < args.size()) session.shellName = args[i + 1];
  } else if (arg == "--LIST") {
    ReadListArguments(args, i);
  } else if (arg == "--COMPLETE") {
    // The word being completed; none (an empty one) offers every name.
    session.runMode = kModeComplete;
    if (i + 1 < args.size()) session.completeWord = args[i + 1];
  } else {
    UsageError("unrecognized option '" + raw + "'");
  }
}

}  // namespace

void ParseCommandLine(const std::vector<std::string>& args) {
  session.runMode = kModeUndecided;
  bool optionsEnded = false;
  std::string fileOption;  // the last /F as typed
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& raw = args[i];
    // Arguments keep their full length: a long name cut short would jump to
    // the wrong directory or miss the file.
    std::string arg = UpperCase(raw);
    // "--" ends the options, as for every tool of the host: a name after it
    // may start with "-" ("zav /F -- -rf").
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded) {
      TakeArgument(raw, arg);
      continue;
    }
    if (arg.starts_with("--")) {
      ReadLongOption(args, i, arg);
      return;
    }
    if (IsOption(raw)) {
      if (!ReadOption(arg)) return;
      if (arg.size() > 1 && arg[1] == 'F') fileOption = raw;
    } else if (arg == "?") {
      session.runMode = kModeUsage;
      return;
    } else {
      TakeArgument(raw, arg);
    }
  }
  // A search for no file would only rescan the drive to find nothing.
  if (session.runMode == kModeFileSearch && session.argName.empty()) {
    UsageError(fileOption + " needs a file name");
    return;
  }
  if (session.runMode == kModeUndecided) {
    if (!session.argName.empty() || !session.argHostPath.empty()) {
      session.jumpName = session.argName;
      session.runMode = kModeJump;
    } else {
      session.runMode = kModeBrowse;
    }
  }
}

std::string ProgramNameFrom(const std::string& argv0) {
  size_t slash = argv0.find_last_of('/');
  std::string name = slash == std::string::npos ? argv0 : argv0.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name.empty() ? "ZAV" : name;
}
