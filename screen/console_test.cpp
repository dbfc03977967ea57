#include <gtest/gtest.h>

#include "screen/console.h"

namespace {

TEST(Console, CapturedLinesGoToTheSink) {
  std::string sink;
  CaptureConsole(&sink);
  ConsoleWrite("Changing to ");
  PrintLine("C:\\DOS");
  PrintLine("");
  CaptureConsole(nullptr);
  EXPECT_EQ(sink, "Changing to C:\\DOS\n\n");
}

TEST(Console, ErrorLinesGoToTheirOwnSink) {
  std::string out, errors;
  CaptureConsole(&out);
  CaptureErrors(&errors);
  PrintLine("Saving structure");
  PrintErrorLine("Unable to change directory");
  CaptureConsole(nullptr);
  CaptureErrors(nullptr);
  EXPECT_EQ(out, "Saving structure\n");
  EXPECT_EQ(errors, "Unable to change directory\n");
}

// A directory named with an escape sequence must not retitle or clear the
// terminal when its path is printed: control characters show as "?".
TEST(Console, ControlCharactersAreShownNotSent) {
  std::string sink;
  CaptureConsole(&sink);
  ConsoleWrite("Changing to C:\\\x1B]0;owned\x07x");
  PrintLine("");
  PrintLine("DIR ==> C:\\a\nb\tc\x7F" "\xC2\x9B" "2J" "\x9B" "2J" "\xFF" "é");
  CaptureConsole(nullptr);
  EXPECT_EQ(sink, "Changing to C:\\?]0;owned?x\nDIR ==> C:\\a?b?c??2J?2J?é\n");
}

}  // namespace
