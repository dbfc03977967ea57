/*
 * Turns a drive's cluster counts into capacity, free, used and per cent figures, and shows them in
 * a window with a bar or prints them as lines. ReadDiskUsage asks DOS and UsageOf does the
 * arithmetic, so both outputs work from the same rounded figures. Each output checks known first,
 * because an unreadable drive leaves the figures at zero. A letter of ' ' means the current drive
 * and is resolved separately for the query and for the letter shown.
 */
#include "dirops/disk_usage.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "core/error_reports.h"
#include "core/globals.h"
#include "screen/colors.h"
#include "screen/console.h"
#include "screen/dialogs.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "screen/windows.h"

namespace {

// The report's window and rows (an 80-column screen, moved by ColShift).
constexpr int kLeft = 11, kTop = 6, kRight = 70, kBottom = 14;
constexpr int kInnerLeft = kLeft + 1;
constexpr int kCapacityRow = 7, kCapacityCol = 16, kCapacityWidth = 50;
constexpr int kTeeRow = 8, kBarRow = 9, kMarkRow = 10, kScaleRow = 11, kBarCol = 15;
constexpr int kUsedRow = 12, kFreeRow = 13, kFigureCol = 24;
constexpr size_t kBytesField = 11;
constexpr int kBarChars = 51;
constexpr int kReportTenths = 400;

constexpr std::string_view kTees =
    "┌┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┬┐";
constexpr std::string_view kMarks =
    "├┴┴┴┴┼┴┴┴┴┼┴┴┴┴┼┴┴┴┴┼┴┴┴┴┼┴┴┴┴┼┴┴┴┴┼┴┴┴┴┼┴┴┴┴┼┴┴┴┴┤";
// The last digit of 10 to 90 falls under its mark in kMarks. 100 has its middle digit there, so
// this text is 52 characters, one more than the bar.
constexpr std::string_view kScale = "0   10   20   30   40   50   60   70   80   90   100";

uint64_t SaturatingProduct(uint64_t a, uint64_t b) {
  uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<uint64_t>::max() : product;
}

// used div (capacity div 100), as whole per cent; a capacity below 100
// bytes divides exactly, and the share never passes 100.
int UsedPercent(uint64_t used, uint64_t capacity) {
  if (capacity == 0) return 0;
  const uint64_t hundredth = capacity / 100;
  // Dividing first keeps used * 100 from overflowing on large drives: 21,309,440 / 100 = 213,094,
  // and 11,309,056 / 213,094 gives 53, cut down.
  const uint64_t percent = hundredth == 0 ? used * 100 / capacity : used / hundredth;
  // The cut hundredth can push the quotient past 100: a full drive of 199 bytes has a hundredth of
  // 1 and gives 199.
  return static_cast<int>(std::min<uint64_t>(percent, 100));
}

// A figure line: its byte count widens leftwards out of its 11 columns,
// never past the window's inside.
void WriteFigureLine(uint64_t bytes, int percent, std::string_view what, int row, int shift) {
  const std::string count = FormatBytes(bytes);
  // FormatBytes pads to 11 columns, so this is never negative. A count of 21 characters is 10
  // wider and starts at 24 - 10 = 14; the longest, 26 characters, would start at 9 and is held at
  // 12.
  const int wider = static_cast<int>(count.size() - kBytesField);
  const int col = std::max(kFigureCol - wider, kInnerLeft);
  WriteAt(count + FormatPercent(percent) + std::string(what), row, col + shift, colors[kColorText]);
}

void WriteFigures(const DiskUsage& usage, int shift) {
  const uint8_t attr = colors[kColorText];
  const std::string capacity = FormatBytes(usage.capacity) + " bytes formatted capacity.";
  WriteAt(Center(capacity, kCapacityWidth), kCapacityRow, kCapacityCol + shift, attr);
  WriteAt(kTees, kTeeRow, kBarCol + shift, attr);
  DrawUsageBar(usage.usedPercent, kBarRow, kBarCol + shift, attr);
  WriteAt(kMarks, kMarkRow, kBarCol + shift, attr);
  WriteAt(kScale, kScaleRow, kBarCol + shift, attr);
  if (usage.used > 0) WriteFigureLine(usage.used, usage.usedPercent, " bytes used.", kUsedRow, shift);
  // The free share is what remains of 100, so the two shares add up although the used one was cut
  // down.
  WriteFigureLine(usage.freeBytes, 100 - usage.usedPercent, " bytes free.", kFreeRow, shift);
}

// A line of the report without a terminal: the count right-aligned in
// width, its share and what it counts.
std::string ReportLine(uint64_t bytes, int percent, std::string_view what, size_t width) {
  return PadLeft(FormatBytes(bytes), width) + FormatPercent(percent) + std::string(what);
}

void WriteUnknown(int shift) {
  const std::string text = Center("Disk information not available", kRight - kLeft - 1);
  WriteAt(text, kBarRow, kInnerLeft + shift, colors[kColorText]);
}

}  // namespace

DiskUsage UsageOf(const DiskSpace& space) {
  DiskUsage usage;
  const uint64_t cluster = SaturatingProduct(space.bytesPerSector, space.sectorsPerCluster);
  usage.known = true;
  usage.capacity = SaturatingProduct(cluster, space.totalClusters);
  // More free clusters than the total are held to the capacity, so the subtraction below cannot
  // wrap.
  usage.freeBytes = std::min(SaturatingProduct(cluster, space.freeClusters), usage.capacity);
  usage.used = usage.capacity - usage.freeBytes;
  usage.usedPercent = UsedPercent(usage.used, usage.capacity);
  return usage;
}

DiskUsage ReadDiskUsage(char letter) {
  DiskSpace space;
  // ' ' gives 0 for the current drive, 'A' gives 1 and 'C' gives 3.
  const int drive = letter == ' ' ? 0 : letter - 'A' + 1;
  if (DosDiskFree(drive, space) != kDosOk) return {};
  return UsageOf(space);
}

std::string FormatBytes(uint64_t n) {
  std::string digits = std::to_string(n);
  // Goes from the right, so that a comma does not shift the places still to come: 1234567 becomes
  // 1234,567 and then 1,234,567. With three digits or fewer left it stops, so 999 gets no comma.
  for (size_t at = digits.size(); at > 3;) {
    at -= 3;
    digits.insert(at, ",");
  }
  return PadLeft(digits, kBytesField);
}

std::string FormatPercent(int percent) { return " (" + NumberToText(percent, 3) + "%)"; }

void DrawUsageBar(int percent, int row, int col, uint8_t attr) {
  // Built from 32-bit characters so that an index is a screen column, which it would not be in
  // UTF-8 bytes.
  std::u32string bar = U"│" + std::u32string(kBarChars - 2, U' ') + U"│";
  if (percent > 0) {
    // Each per cent is half a character, and the first takes the right half of the left frame. 53
    // fills characters 1 to 26; 2 adds just a left half at 1; 100 fills 1 to 49 and turns the
    // right frame, at 50, into a left half.
    bar[0] = U'▐';
    for (int i = 2; i <= 1 + (percent - 1) / 2; ++i) bar[static_cast<size_t>(i - 1)] = U'█';
    if (percent % 2 == 0) bar[static_cast<size_t>(percent / 2)] = U'▌';
  }
  WriteAt(EncodeUtf8(bar), row, col, attr);
}

void ShowDiskUsage(char letter) {
  ShowUsageWindow(letter == ' ' ? DosCurrentDrive() : letter, ReadDiskUsage(letter));
}

void ShowUsageWindow(char shown, const DiskUsage& usage) {
  const KeptCursor keptCursor;
  CursorHide();
  const int shift = ColShift();
  Window* w = nullptr;
  OpenWindow(w, kLeft + shift, kTop, kRight + shift, kBottom, colors[kColorText],
             colors[kColorText], colors[kColorHeader], std::string(" Drive ") + shown + ": ");
  if (usage.known) {
    WriteFigures(usage, shift);
  } else {
    WriteUnknown(shift);
  }
  WaitKey(kReportTenths, true);
  // w stays null unless OpenWindow set it, and then there is nothing to remove or free.
  if (w) {
    WindowRemoveTop();
    WindowFree(w);
  }
}

std::vector<std::string> DiskUsageLines(char shown, const DiskUsage& usage) {
  if (!usage.known) return {};
  // No count is longer than the capacity's.
  const size_t width = FormatBytes(usage.capacity).size();
  return {std::string("Drive ") + shown + ":",
          ReportLine(usage.capacity, 100, " bytes formatted capacity.", width),
          ReportLine(usage.used, usage.usedPercent, " bytes used.", width),
          ReportLine(usage.freeBytes, 100 - usage.usedPercent, " bytes free.", width)};
}

void PrintDiskUsage(char letter) {
  const char shown = letter == ' ' ? DosCurrentDrive() : letter;
  const std::vector<std::string> lines = DiskUsageLines(shown, ReadDiskUsage(letter));
  // The empty list also leaves the loop below with nothing to print.
  if (lines.empty()) ReportError("Disk information not available");
  for (const std::string& line : lines) PrintLine(line);
}

// An empty treeDrive has no letter to give, so the current drive is reported.
void ShowTreeDriveUsage() { ShowDiskUsage(session.treeDrive.empty() ? ' ' : session.treeDrive[0]); }
