// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <ctime>

#include "updater/zip/archive_entry.h"

namespace yarro {

// An MS-DOS date and time read as local time (2-second steps; fields out of
// range roll over as mktime does).
std::time_t DosDateTimeToTime(std::uint16_t dosDate, std::uint16_t dosTime);

// Last-write time from the entry, last-access time now. False on failure.
bool SetEntryTimes(int fd, const ArchiveEntry& entry);

// The entry's attributes on a written file. A Unix-made entry keeps its
// permission bits (so programs stay executable); set-id and sticky bits are
// dropped. Otherwise the DOS read-only bit (0x01) clears the write bits and
// its absence gives the owner write access. Group and others never keep
// write access (here and for directories). False on failure.
bool SetFileAttributes(int fd, const ArchiveEntry& entry);

// The same for a directory entry, except that the owner keeps full access,
// so that later entries can still be written into it.
bool SetDirectoryAttributes(int fd, const ArchiveEntry& entry);

}  // namespace yarro
