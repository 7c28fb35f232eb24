// SPDX-License-Identifier: MIT
#include "updater/archive_download.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>

#include <curl/curl.h>

namespace yarro {
namespace {

constexpr const char* kUserAgent = "Update 1.0";
constexpr std::string_view kMissingMarker = "404 Not Found";
constexpr std::size_t kBlockBytes = 1023;
// No time-out is asked for; these stand in for the system's defaults, so a
// dead server or a stalled transfer cannot hold the updater for ever.
constexpr long kConnectTimeoutSeconds = 60;
constexpr long kStallSeconds = 60;

// Re-cuts the body, whatever pieces the transfer delivers, into blocks of
// 1,023 bytes, tests each block on its own for the marker and appends it to
// the file. A marker split across two blocks is not seen.
class BlockWriter {
 public:
  explicit BlockWriter(std::FILE* file) : file_(file) {}

  bool Take(const char* data, std::size_t size) {
    while (size > 0) {
      const std::size_t room = kBlockBytes - filled_;
      const std::size_t part = size < room ? size : room;
      std::memcpy(block_ + filled_, data, part);
      filled_ += part;
      data += part;
      size -= part;
      if (filled_ == kBlockBytes && !FlushBlock()) return false;
    }
    return true;
  }

  // The last, short block.
  bool Finish() { return filled_ == 0 || FlushBlock(); }

  bool marker_found() const { return marker_found_; }
  bool write_failed() const { return write_failed_; }

 private:
  bool FlushBlock() {
    const std::size_t text_length = ::strnlen(block_, filled_);
    if (std::string_view(block_, text_length).find(kMissingMarker) != std::string_view::npos) {
      marker_found_ = true;
      return false;
    }
    if (std::fwrite(block_, 1, filled_, file_) != filled_) {
      write_failed_ = true;
      return false;
    }
    filled_ = 0;
    return true;
  }

  std::FILE* file_;
  char block_[kBlockBytes + 1] = {};
  std::size_t filled_ = 0;
  bool marker_found_ = false;
  bool write_failed_ = false;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* writer) {
  return static_cast<BlockWriter*>(writer)->Take(data, size * count) ? size * count : 0;
}

bool Transfer(const std::string& url, BlockWriter& writer) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return false;
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Accept: */*");
  headers = curl_slist_append(headers, "Cache-Control: no-cache");
  headers = curl_slist_append(headers, "Pragma: no-cache");

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(curl, CURLOPT_PROXY, "");  // direct, whatever the environment says
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &writer);

  const CURLcode result = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return result == CURLE_OK && status >= 200 && status < 300 && writer.Finish();
}

}  // namespace

std::string ArchiveUrl(const std::string& base_url, const std::string& archive_name) {
  return base_url + "/gateway/" + archive_name;
}

int DownloadArchive(const std::string& url, const std::filesystem::path& local_file) {
  std::error_code ec;
  std::filesystem::remove(local_file, ec);
  std::FILE* file = std::fopen(local_file.c_str(), "w+b");
  if (file == nullptr) return 0;
  BlockWriter writer(file);
  const bool fetched = Transfer(url, writer);
  const bool closed = std::fclose(file) == 0;
  return fetched && closed ? 1 : 0;
}

}  // namespace yarro
