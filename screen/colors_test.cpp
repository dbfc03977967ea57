/*
 * Pins sampled entries of the two colour tables by numeric index, so that a shifted or changed
 * entry shows up, and checks that the colour table is in force while nothing has assigned another
 * one to colors.
 */
#include <gtest/gtest.h>

#include "screen/colors.h"

namespace {

TEST(ColorSets, SpotChecksOfBothColumns) {
  struct Case {
    int index;
    uint8_t mono, colour;
  };
  const Case cases[] = {
      {0, 0x70, 0x30},  {2, 0x07, 0x1F},  {3, 0x70, 0x4F},  {7, 0x0F, 0x3F},
      {8, 0x07, 0x1B},  {9, 0x70, 0x70},  {11, 0x70, 0x4F}, {12, 0x70, 0x2F},
      {13, 0x07, 0x07}, {14, 0x07, 0x17}, {16, 0x0F, 0x70}, {18, 0x09, 0x30},
      {19, 0x0F, 0x1E},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kMonochromeColors[c.index], c.mono) << "index " << c.index;
    EXPECT_EQ(kColourColors[c.index], c.colour) << "index " << c.index;
  }
}

TEST(ColorSets, TheColourSetIsInForceAtFirst) { EXPECT_EQ(colors, kColourColors); }

}  // namespace
