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

}  // namespace
