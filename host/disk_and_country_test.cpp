/*
 * Checks the disk figures and country settings at two levels. Tables feed made-up file system
 * counts and strftime formats to the pure conversion functions, which covers cases the host may
 * not offer. Two further tests go through the public calls and compare them with statvfs on the
 * drive's root and with the C locale.
 */
#include <sys/statvfs.h>

#include <clocale>

#include "host/dos.h"
#include "host/dos_host.h"
#include "host/dos_test_drive.h"

namespace {

class DiskTest : public DosDriveTest {};

TEST_F(DiskTest, FreeSpaceInClustersOfTheFileSystemsBlocks) {
  DiskSpace space;
  ASSERT_EQ(DosDiskFree(0, space), kDosOk);
  struct statvfs fs;
  ASSERT_EQ(statvfs(root.c_str(), &fs), 0);
  // However the block is split into sectors and clusters, the product must be the file system's
  // own unit.
  EXPECT_EQ(uint64_t{space.bytesPerSector} * space.sectorsPerCluster, fs.f_frsize);
  EXPECT_EQ(space.totalClusters, fs.f_blocks - fs.f_bfree + fs.f_bavail);
  EXPECT_LE(space.freeClusters, space.totalClusters);
  DiskSpace byLetter;
  // Drive 3 is C, which must agree with the current drive asked for above. Drive 4 has no mapping,
  // and 27 lies past Z.
  ASSERT_EQ(DosDiskFree(3, byLetter), kDosOk);
  EXPECT_EQ(byLetter.totalClusters, space.totalClusters);
  EXPECT_EQ(DosDiskFree(4, space), kDosInvalidDrive);
  EXPECT_EQ(DosDiskFree(27, space), kDosInvalidDrive);
}

// Used is the blocks less the free ones, free what an ordinary user may
// fill; the blocks kept for the superuser are in neither.
TEST(DiskSpaceTest, TheReservedBlocksAreNeitherUsedNorFree) {
  struct Case {
    unsigned long frsize, bsize;
    fsblkcnt_t blocks, bfree, bavail;
    uint32_t bytesPerSector, sectorsPerCluster;
    uint64_t total, free;
  };
  const Case cases[] = {
      {4096, 4096, 1000, 800, 750, 512, 8, 950, 750},  // 50 reserved
      {4096, 4096, 1000, 40, 0, 512, 8, 960, 0},       // full for users, not for root
      {1024, 4096, 500, 500, 500, 512, 2, 500, 500},   // empty, nothing reserved
      {0, 2048, 10, 4, 4, 512, 4, 10, 4},              // no fragment size given
      {1000, 1000, 10, 20, 30, 1000, 1, 10, 10},       // nonsense counts stay in range
  };
  for (const Case& c : cases) {
    // Zeroed first, so that only the five fields set below carry values.
    struct statvfs fs = {};
    fs.f_frsize = c.frsize;
    fs.f_bsize = c.bsize;
    fs.f_blocks = c.blocks;
    fs.f_bfree = c.bfree;
    fs.f_bavail = c.bavail;
    const DiskSpace space = SpaceFromStatvfs(fs);
    // Names the failing row by its block count, as the expectations do not print it.
    SCOPED_TRACE(c.blocks);
    EXPECT_EQ(space.bytesPerSector, c.bytesPerSector);
    EXPECT_EQ(space.sectorsPerCluster, c.sectorsPerCluster);
    EXPECT_EQ(space.totalClusters, c.total);
    EXPECT_EQ(space.freeClusters, c.free);
  }
}

TEST(CountryTest, FromTheLocalesFormats) {
  struct Case {
    const char* date;
    const char* time;
    int format;
    bool clock24;
    char dateSeparator;
    char timeSeparator;
  };
  // "%D", "%F", "%T", "%R" and "%r" stand for several conversions and bring their own separator.
  // The Japanese date has no ASCII punctuation, so its leading year selects "-"; empty formats
  // show the remaining defaults.
  const Case cases[] = {
      {"%m/%d/%y", "%H:%M:%S", 0, true, '/', ':'},   // C
      {"%D", "%T", 0, true, '/', ':'},
      {"%d/%m/%y", "%H:%M:%S", 1, true, '/', ':'},   // en_GB
      {"%d.%m.%Y", "%T", 1, true, '.', ':'},         // de_DE
      {"%Y-%m-%d", "%H.%M.%S", 2, true, '-', '.'},   // sv_SE-like
      {"%F", "%R", 2, true, '-', ':'},
      {"%m/%d/%Y", "%r", 0, false, '/', ':'},        // en_US
      {"%e/%-m/%Y", "%I:%M:%S %p", 1, false, '/', ':'},
      {"%Y\xe5\xb9\xb4%m\xe6\x9c\x88%d\xe6\x97\xa5", "%H\xe6\x99\x82%M\xe5\x88\x86", 2, true, '-',
       ':'},                                         // ja_JP: no punctuation to take
      {"", "", 0, true, '/', ':'},
  };
  for (const Case& c : cases) {
    CountryInfo info = CountryFromFormats(c.date, c.time);
    EXPECT_EQ(info.dateFormat, c.format) << c.date;
    EXPECT_EQ(info.clock24, c.clock24) << c.time;
    EXPECT_EQ(info.dateSeparator, c.dateSeparator) << c.date;
    EXPECT_EQ(info.timeSeparator, c.timeSeparator) << c.time;
  }
}

TEST(CountryTest, CLocaleIsMonthDayYearWithA24HourClock) {
  const char* old = setlocale(LC_TIME, nullptr);
  // Copied because a later setlocale call may overwrite the string behind the returned pointer.
  std::string saved = old != nullptr ? old : "C";
  setlocale(LC_TIME, "C");
  CountryInfo info = DosCountryInfo();
  // The locale belongs to the whole process, so it is put back before anything is checked.
  setlocale(LC_TIME, saved.c_str());
  EXPECT_EQ(info.dateFormat, 0);
  EXPECT_TRUE(info.clock24);
  EXPECT_EQ(info.dateSeparator, '/');
  EXPECT_EQ(info.timeSeparator, ':');
}

}  // namespace
