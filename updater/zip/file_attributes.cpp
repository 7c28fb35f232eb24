// SPDX-License-Identifier: MIT
#include "updater/zip/file_attributes.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace yarro {
namespace {

constexpr mode_t kPermissionBits = 0777;
constexpr mode_t kWriteBits = 0222;
constexpr mode_t kOwnerAll = 0700;
// Whatever the archive or the umask says, group and others never get write
// access to what is unpacked: the client directory is not theirs to change.
constexpr mode_t kSharedWriteBits = 022;

// Reads the current permission bits, lets `next` compute the new ones, then strips group and other
// write before fchmod; a failed fstat or fchmod gives false.
bool ChangeMode(int fd, mode_t (*next)(mode_t current, const ArchiveEntry&), const ArchiveEntry& entry) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  return ::fchmod(fd, next(info.st_mode & kPermissionBits, entry) & ~kSharedWriteBits) == 0;
}

}  // namespace

std::time_t DosDateTimeToTime(std::uint16_t dosDate, std::uint16_t dosTime) {
  std::tm local{};
  // DOS time packs seconds/2 in bits 0-4, minutes in 5-10 and hours in 11-15; the date packs day
  // in 0-4, a 1-based month in 5-8 and years since 1980 in 9-15. Date 0x5A21 gives tm_year 125,
  // tm_mon 0, tm_mday 1.
  local.tm_sec = (dosTime & 0x1F) * 2;
  local.tm_min = (dosTime >> 5) & 0x3F;
  local.tm_hour = dosTime >> 11;
  local.tm_mday = dosDate & 0x1F;
  local.tm_mon = ((dosDate >> 5) & 0x0F) - 1;
  local.tm_year = (dosDate >> 9) + 80;  // DOS years count from 1980
  // -1 lets mktime work out whether daylight saving applies.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

bool SetEntryTimes(int fd, const ArchiveEntry& entry) {
  struct timespec times[2] {};
  // With UTIME_NOW the access time's tv_sec is ignored; the write time keeps tv_nsec 0, so it
  // lands on whole seconds.
  times[0].tv_nsec = UTIME_NOW;
  times[1].tv_sec = DosDateTimeToTime(entry.dosDate, entry.dosTime);
  return ::futimens(fd, times) == 0;
}

bool SetFileAttributes(int fd, const ArchiveEntry& entry) {
  return ChangeMode(
      fd,
      [](mode_t current, const ArchiveEntry& e) -> mode_t {
        // Read-only clears all three write bits; otherwise only owner write is added, so 0444
        // becomes 0644.
        if (e.HasUnixMode()) return e.UnixMode() & kPermissionBits;
        return e.IsReadOnly() ? (current & ~kWriteBits) : (current | S_IWUSR);
      },
      entry);
}

bool SetDirectoryAttributes(int fd, const ArchiveEntry& entry) {
  return ChangeMode(
      fd,
      [](mode_t current, const ArchiveEntry& e) -> mode_t {
        // The owner bits are always forced on, so a Unix mode of 0555 becomes 0755.
        return (e.HasUnixMode() ? (e.UnixMode() & kPermissionBits) : current) | kOwnerAll;
      },
      entry);
}

}  // namespace yarro
