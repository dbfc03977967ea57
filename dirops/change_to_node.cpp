#include "dirops/change_to_node.h"

#include "frame/dos/dos.h"
#include "frame/core/errors.h"
#include "frame/core/globals.h"
#include "screen/console.h"
#include "screen/text.h"

std::string promptText;

void ReadPrompt() {
  promptText = UpperCase(CutToBytes(DosGetEnv("PROMPT"), 255));
}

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
  ReadPrompt();
  // A prompt that shows the path ($P) already tells the user where they are.
  bool promptShowsPath = promptText.find("$P") != std::string::npos &&
                         promptText.find("$G") != std::string::npos;
  if (!promptShowsPath) ConsoleWrite("Changing to " + session.workPath);
}
