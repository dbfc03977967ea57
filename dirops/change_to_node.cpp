#include "dirops/change_to_node.h"

#include <string>

#include "frame/dos/dos.h"
#include "frame/core/errors.h"
#include "frame/core/globals.h"
#include "screen/console.h"
#include "screen/text.h"

namespace {

// The PROMPT the shell would show, in capitals; empty when absent.
std::string PromptText() { return UpperCase(CutToBytes(DosGetEnv("PROMPT"), 255)); }

}  // namespace

void ChangeToNode(DirNode* target) {
  if (target == tree.cursorNode) {
    ConsoleWrite("Already on good directory");
    session.directoryChosen = true;  // the shell may not stand there yet
    return;
  }
  tree.cursorNode = target;
  CursorPath();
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
