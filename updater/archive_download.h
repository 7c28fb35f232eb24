// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace yarro {

// base URL + "/gateway/" + archive name: where the update server keeps the
// archives ("update.zip", "manage.zip").
std::string ArchiveUrl(const std::string& baseUrl, const std::string& archiveName);

// Bounds on one fetch. Today's archives are a few MiB and arrive in seconds;
// 512 MiB and 10 minutes leave room for a client many times larger on a slow
// cafe line, yet a server that sends without end cannot fill the disk of the
// client directory or hold the updater for ever.
inline constexpr std::int64_t kMaxArchiveBytes = 512LL * 1024 * 1024;
inline constexpr std::chrono::milliseconds kMaxDownloadTime = std::chrono::minutes(10);

struct DownloadLimits {
  std::int64_t maxBytes = kMaxArchiveBytes;
  std::chrono::milliseconds maxTime = kMaxDownloadTime;
};

// The schemes a fetch may use (kSchemeHttp | kSchemeHttps), for the first
// request and for where redirects lead.
inline constexpr unsigned kSchemeHttp = 1;
inline constexpr unsigned kSchemeHttps = 2;
struct TransferSchemes {
  unsigned first = 0;
  unsigned redirects = 0;
};

// HTTP and HTTPS only, never ftp:, file: or any other scheme libcurl knows;
// a fetch that starts over HTTPS stays on HTTPS, so a redirect cannot take
// it to plain HTTP, where anyone on the way could swap the archive.
TransferSchemes SchemesFor(const std::string& url);

// Fetches `url` into `localFile` with one blocking GET (user agent
// "Update 1.0", no proxy, never from a cache, "Accept: */*", redirects
// followed within SchemesFor(url)). The local file is deleted first. The
// body goes into a new file beside it (created exclusively, never through a
// link, mode 0644 less the umask) and is renamed to `localFile` only once
// complete, so a reader finds the whole archive or none. The body is taken
// in blocks of 1,023 bytes, and a block containing "404 Not Found" (before
// its first zero byte) ends the fetch as failed: the update server's way of
// saying an archive is missing. Returns 1 when the archive was fetched, 0
// when it was not: the local file could not be created, the marker came,
// the server could not be reached, the connection broke, the status was not
// 2xx, a redirect left the allowed schemes, a limit was passed or a write
// failed. A failed fetch leaves neither `localFile` nor a partial file.
int DownloadArchive(const std::string& url, const std::filesystem::path& localFile,
                    const DownloadLimits& limits = {});

}  // namespace yarro
