// Console lines: standard output, or a test's sink.
#include "screen/console.h"

#include <cstdio>

bool browseActive = false;

namespace {
std::string* consoleSink = nullptr;
}

void ConsoleWrite(std::string_view text) {
  if (consoleSink != nullptr) {
    consoleSink->append(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);  // lines must be out before a program runs or a wait
}

void PrintLine(std::string_view text) {
  ConsoleWrite(std::string(text) + "\n");
}

void CaptureConsole(std::string* sink) { consoleSink = sink; }
