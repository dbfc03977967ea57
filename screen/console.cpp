// Console lines: standard output, or a test's sink.
#include "screen/console.h"

#include <cstdio>

#include "screen/text.h"

namespace {

std::string* consoleSink = nullptr;
std::string* errorSink = nullptr;
bool linesToErrors = false;

void WriteTo(FILE* stream, std::string* sink, std::string_view text) {
  if (sink != nullptr) {
    sink->append(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);  // lines must be out before a program runs or a wait
}

void WriteOut(std::string_view text) {
  if (linesToErrors) WriteTo(stderr, errorSink, text);
  else WriteTo(stdout, consoleSink, text);
}

}  // namespace

// Names and paths reach the console in these texts: their control
// characters are shown, never sent.
void ConsoleWrite(std::string_view text) { WriteOut(VisibleText(text)); }

void PrintLine(std::string_view text) { WriteOut(VisibleText(text) + "\n"); }

void PrintText(std::string_view text) { WriteTo(stdout, consoleSink, text); }

void ConsoleLinesToErrors(bool on) { linesToErrors = on; }

void PrintErrorLine(std::string_view text) {
  std::fflush(stdout);  // what came before stays before it
  WriteTo(stderr, errorSink, VisibleText(text) + "\n");
}

void CaptureConsole(std::string* sink) { consoleSink = sink; }

void CaptureErrors(std::string* sink) { errorSink = sink; }
