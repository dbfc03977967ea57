#include "dirops/change_to_node.h"

#include <string>

#include "host/dos.h"
#include "core/error_reports.h"
#include "core/globals.h"
#include "screen/console.h"
#include "screen/text.h"
#include "tree/tree_edits.h"
#include "treeview/tree_draw.h"

namespace {

// The PROMPT the shell would show, in capitals; empty when absent.
std::string PromptText() { return UpperCase(CutToBytes(DosGetEnv("PROMPT"), 255)); }

// Whether the shell already stands in path: the directory the program
// started in, whatever drive names it.  Another drive's own current
// directory is no place of the shell's.
bool ShellStandsIn(const std::string& path) {
  std::string host, shellHost;
  return DosToHostPath(path, host) == kDosOk && DosToHostPath(session.entryDir, shellHost) == kDosOk &&
         host == shellHost;
}

bool DirIsGone(const DirNode* node) {
  int64_t time = 0;
  const int err = DosDirTime(PathOfNode(node), time);
  return err == kDosPathNotFound || err == kDosFileNotFound;
}

// The highest directory on the way down to node that is no longer on the
// disk; nullptr when node is there.  The root always stays.
DirNode* TopVanished(DirNode* node) {
  DirNode* top = nullptr;
  for (DirNode* n = node; n && n->parent && DirIsGone(n); n = n->parent) top = n;
  return top;
}

}  // namespace

void ForgetVanishedChoice() {
  if (DirNode* gone = TopVanished(tree.cursorNode)) {
    tree.cursorNode = gone;
    RemoveCursorNode();
  }
  CursorPath();
  RedrawScreen();
}

void ChangeToNode(DirNode* target) {
  const bool onCursor = target == tree.cursorNode;
  tree.cursorNode = target;
  CursorPath();
  ChangeToPath(session.workPath, onCursor);
}

void ChangeToPath(const std::string& path, bool isStartDir) {
  if (isStartDir && ShellStandsIn(path)) {
    ConsoleWrite("Already on good directory");
    session.directoryChosen = true;  // written all the same, as after a change
    return;
  }
  session.workPath = path;
  session.lastDirError = DosChangeDir(session.workPath);
  if (session.lastDirError != 0) {
    session.chdirSite = kSiteFoundByName;
    ShowDirDiagnostic(session.workPath);
    ReportError("Unable to change directory");
    return;
  }
  session.directoryChosen = true;
  // A prompt that shows the path ($P) already tells the user where they are.
  const std::string prompt = PromptText();
  const bool promptShowsPath = prompt.find("$P") != std::string::npos &&
                               prompt.find("$G") != std::string::npos;
  if (!promptShowsPath) ConsoleWrite("Changing to " + session.workPath);
}
