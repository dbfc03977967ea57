// Console lines: standard output, or a test's sink.
#include "screen/console.h"

#include <cstdio>

#include "screen/text.h"

bool browseActive = false;

namespace {

std::string* consoleSink = nullptr;

void WriteOut(std::string_view text, std::FILE* stream = stdout) {
  if (consoleSink != nullptr) {
    consoleSink->append(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);  // lines must be out before a program runs or a wait
}

}  // namespace

// Names and paths reach the console in these texts: their control
// characters are shown, never sent.
void ConsoleWrite(std::string_view text) { WriteOut(VisibleText(text)); }

void PrintLine(std::string_view text) { WriteOut(VisibleText(text) + "\n"); }

void PrintErrorLine(std::string_view text) { WriteOut(VisibleText(text) + "\n", stderr); }

void CaptureConsole(std::string* sink) { consoleSink = sink; }
