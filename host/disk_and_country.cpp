// Disk free space, country information, and the PC services that have no
// host counterpart (drive map, diskettes, keyboard repeat, idle).
#include <langinfo.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <ctime>

#include "host/dos.h"
#include "host/dos_host.h"

DiskSpace SpaceFromStatvfs(const struct statvfs& fs) {
  DiskSpace space;
  // The block counts are in units of f_frsize, so it goes before f_bsize: 1024 beside 4096 gives
  // clusters of two sectors.
  const uint64_t blockSize = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
  // Sectors of 512 bytes where the block size allows, so that sectors ×
  // cluster size is the block size.
  if (blockSize >= 512 && blockSize % 512 == 0) {
    space.bytesPerSector = 512;
    space.sectorsPerCluster = static_cast<uint32_t>(blockSize / 512);
  } else {
    // Other sizes become one sector per cluster, 1000 bytes for a block of 1000. A size of zero
    // becomes 512, so that no cluster is empty.
    space.bytesPerSector = static_cast<uint32_t>(blockSize == 0 ? 512 : blockSize);
    space.sectorsPerCluster = 1;
  }
  // Both counts are capped so that the unsigned subtraction below cannot wrap: 10 blocks with 20
  // free and 30 available become 10, 10 and a total of 10.
  const uint64_t free = std::min<uint64_t>(fs.f_bfree, fs.f_blocks);
  const uint64_t available = std::min<uint64_t>(fs.f_bavail, free);
  space.freeClusters = available;
  space.totalClusters = fs.f_blocks - free + available;  // used + available
  return space;
}

int DosDiskFree(int drive, DiskSpace& space) {
  if (drive < 0 || drive > 26) return kDosInvalidDrive;
  // Drive 0 is the current one and 1 is A, so 3 gives C.
  char letter = drive == 0 ? DosCurrentDrive() : static_cast<char>('A' + drive - 1);
  const DriveState* state = FindDriveState(letter);
  struct statvfs fs;
  // A drive without a mapping and a root that cannot be queried give the same error, and space
  // stays unchanged.
  if (state == nullptr || statvfs(state->hostRoot.c_str(), &fs) != 0) return kDosInvalidDrive;
  space = SpaceFromStatvfs(fs);
  return kDosOk;
}

namespace {

enum DateField { kNoField, kDay, kMonth, kYear };

// What may stand between "%" and its letter, so that "%-m" is read as a month.
bool IsFlagOrWidth(char c) {
  return c == 'E' || c == 'O' || c == '-' || c == '_' || c == '0' || c == '^' || c == '#' ||
         (c >= '1' && c <= '9');
}

bool IsSeparatorChar(char c) {
  // The cast keeps ispunct within its valid range, and the limit of 0x80 keeps out the bytes of
  // multibyte characters.
  auto u = static_cast<unsigned char>(c);
  return u < 0x80 && ispunct(u) && c != '%';
}

// The date and time conversions of a strftime format, in order, and the
// first punctuation between two of them.
struct FormatShape {
  DateField fields[3] = {kNoField, kNoField, kNoField};
  int fieldCount = 0;
  bool hour12 = false;
  bool hour24 = false;
  char separator = 0;
};

void AddField(FormatShape& shape, DateField field) {
  // Fields past the third are dropped; the first one decides the date order.
  if (shape.fieldCount < 3) shape.fields[shape.fieldCount++] = field;
}

FormatShape ReadFormat(const char* format) {
  FormatShape shape;
  bool afterField = false;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      // Only the first punctuation after a conversion is kept: in "%d.%m.%Y" the first dot is
      // taken and the second ignored.
      if (afterField && shape.separator == 0 && IsSeparatorChar(*p)) shape.separator = *p;
      continue;
    }
    ++p;
    while (IsFlagOrWidth(*p)) ++p;
    // A format may end in a bare "%"; leaving here keeps the loop from stepping past the
    // terminator.
    if (*p == '\0') break;
    afterField = true;
    switch (*p) {
      case 'd': case 'e': AddField(shape, kDay); break;
      case 'm': case 'b': case 'B': case 'h': AddField(shape, kMonth); break;
      case 'y': case 'Y': case 'C': case 'G': case 'g': AddField(shape, kYear); break;
      case 'D':  // %m/%d/%y
        AddField(shape, kMonth);
        AddField(shape, kDay);
        AddField(shape, kYear);
        if (shape.separator == 0) shape.separator = '/';
        break;
      case 'F':  // %Y-%m-%d
        AddField(shape, kYear);
        AddField(shape, kMonth);
        AddField(shape, kDay);
        if (shape.separator == 0) shape.separator = '-';
        break;
      case 'H': case 'k': shape.hour24 = true; break;
      case 'I': case 'l': shape.hour12 = true; break;
      case 'T': case 'R': shape.hour24 = true; if (shape.separator == 0) shape.separator = ':'; break;
      case 'r': shape.hour12 = true; if (shape.separator == 0) shape.separator = ':'; break;
      case '%': afterField = false; break;
      default: break;
    }
  }
  return shape;
}

}  // namespace

CountryInfo CountryFromFormats(const char* dateFormat, const char* timeFormat) {
  CountryInfo info;
  FormatShape date = ReadFormat(dateFormat);
  FormatShape clock = ReadFormat(timeFormat);
  if (date.fieldCount > 0 && date.fields[0] == kYear) {
    info.dateFormat = 2;
  } else if (date.fieldCount > 0 && date.fields[0] == kDay) {
    info.dateFormat = 1;
  } else {
    info.dateFormat = 0;
  }
  info.dateSeparator = date.separator != 0 ? date.separator : info.dateFormat == 2 ? '-' : '/';
  // A 12-hour clock needs a 12-hour conversion and no 24-hour one, so a format without hours
  // counts as 24-hour.
  info.clock24 = !(clock.hour12 && !clock.hour24);
  info.timeSeparator = clock.separator != 0 ? clock.separator : ':';
  return info;
}

// From LC_TIME (set from the environment by DosInit).  The C locale gives
// month/day/year and a 24-hour clock.
CountryInfo DosCountryInfo() { return CountryFromFormats(nl_langinfo(D_FMT), nl_langinfo(T_FMT)); }

