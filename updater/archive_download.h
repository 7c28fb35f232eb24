// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>

namespace yarro {

// base URL + "/gateway/" + archive name: where the update server keeps the
// archives ("update.zip", "manage.zip").
std::string ArchiveUrl(const std::string& base_url, const std::string& archive_name);

// Fetches `url` into `local_file` with one blocking GET (user agent
// "Update 1.0", no proxy, never from a cache, "Accept: */*"). The local file
// is deleted first, then created anew. The body is taken in blocks of 1,023
// bytes, and a block containing "404 Not Found" (before its first zero byte)
// ends the fetch as failed: the update server's way of saying an archive is
// missing. Returns 1 when the archive was fetched, 0 when it was not: the
// local file could not be created, the marker came, the server could not be
// reached, the connection broke, the status was not 2xx or a write failed.
// A failed fetch may leave a partial local file, deleted by the next call.
int DownloadArchive(const std::string& url, const std::filesystem::path& local_file);

}  // namespace yarro
