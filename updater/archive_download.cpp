// SPDX-License-Identifier: MIT
#include "updater/archive_download.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

namespace yarro {
namespace fs = std::filesystem;

namespace {

constexpr const char* kUserAgent = "Update 1.0";
constexpr std::string_view kMissingMarker = "404 Not Found";
constexpr std::size_t kBlockBytes = 1023;
// Besides the overall limit: a dead server or a stalled transfer is given
// up after a minute rather than after the full ten.
constexpr long kConnectTimeoutSeconds = 60;
constexpr long kStallSeconds = 60;
constexpr long kMaxRedirects = 10;
// Names tried for the partial file before giving up; each differs, so only
// a directory filled on purpose runs out.
constexpr int kPartNameTries = 100;

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

std::string PartPrefix(const fs::path& finalPath) { return "." + finalPath.filename().string() + ".part-"; }

// What an updater killed during a fetch (or a power cut) left beside the
// archive. Only one updater runs in a client directory at a time.
void RemoveStaleParts(const fs::path& finalPath) {
  const std::string prefix = PartPrefix(finalPath);
  std::error_code ec;
  fs::directory_iterator it(finalPath.parent_path(), ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    if (!it->path().filename().string().starts_with(prefix)) continue;
    std::error_code ignored;
    fs::remove(it->path(), ignored);  // a link goes itself; nothing it points at is touched
  }
}

// The body while it arrives: a new file beside the archive's final name,
// hidden by its leading dot. Removed unless Commit() renamed it into place.
class PartFile {
 public:
  explicit PartFile(const fs::path& finalPath) : final_(finalPath) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < kPartNameTries && fd_ < 0; ++attempt) {
      path_ = final_.parent_path() /
              (PartPrefix(final_) + std::to_string(::getpid()) + "-" + std::to_string(counter++));
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd_ < 0 && errno != EEXIST) break;
    }
  }
  ~PartFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && created()) ::unlink(path_.c_str());
  }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  bool created() const { return fd_ >= 0 || committed_; }
  int fd() const { return fd_; }

  // On disk before it is renamed: after a power cut the archive's name
  // holds the whole body or is absent, never an empty file.
  bool Commit() {
    const bool synced = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed) return false;
    committed_ = ::rename(path_.c_str(), final_.c_str()) == 0;
    return committed_;
  }

 private:
  fs::path final_;
  fs::path path_;
  int fd_ = -1;
  bool committed_ = false;
};

// Re-cuts the body, whatever pieces the transfer delivers, into blocks of
// 1,023 bytes, tests each block on its own for the marker and appends it to
// the file. A marker split across two blocks is not seen.
class BlockWriter {
 public:
  BlockWriter(int fd, std::int64_t maxBytes) : fd_(fd), maxBytes_(maxBytes) {}

  bool Take(const char* data, std::size_t size) {
    // Also where the server sent no length, or a false one.
    if (static_cast<std::uint64_t>(size) > static_cast<std::uint64_t>(maxBytes_ - received_)) return false;
    received_ += static_cast<std::int64_t>(size);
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

 private:
  bool FlushBlock() {
    const std::size_t textLength = ::strnlen(block_, filled_);
    if (std::string_view(block_, textLength).find(kMissingMarker) != std::string_view::npos) return false;
    if (!WriteAll(fd_, block_, filled_)) return false;
    filled_ = 0;
    return true;
  }

  int fd_;
  std::int64_t maxBytes_;
  std::int64_t received_ = 0;
  char block_[kBlockBytes + 1] = {};
  std::size_t filled_ = 0;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* writer) {
  return static_cast<BlockWriter*>(writer)->Take(data, size * count) ? size * count : 0;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// libcurl 7.85 brought the names form and deprecated the bit masks.
#if LIBCURL_VERSION_NUM >= 0x075500
const char* SchemeNames(unsigned schemes) {
  switch (schemes) {
    case kSchemeHttp: return "http";
    case kSchemeHttps: return "https";
    case kSchemeHttp | kSchemeHttps: return "http,https";
    default: return "";  // an empty list allows nothing
  }
}

void RestrictSchemes(CURL* curl, const TransferSchemes& schemes) {
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, SchemeNames(schemes.first));
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, SchemeNames(schemes.redirects));
}
#else
long SchemeMask(unsigned schemes) {
  return ((schemes & kSchemeHttp) != 0 ? CURLPROTO_HTTP : 0L) |
         ((schemes & kSchemeHttps) != 0 ? CURLPROTO_HTTPS : 0L);
}

void RestrictSchemes(CURL* curl, const TransferSchemes& schemes) {
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS, SchemeMask(schemes.first));
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS, SchemeMask(schemes.redirects));
}
#endif

bool Transfer(const std::string& url, BlockWriter& writer, const DownloadLimits& limits) {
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
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  RestrictSchemes(curl, SchemesFor(url));
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.maxTime.count()));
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

std::string ArchiveUrl(const std::string& baseUrl, const std::string& archiveName) {
  return baseUrl + "/gateway/" + archiveName;
}

TransferSchemes SchemesFor(const std::string& url) {
  if (StartsWithIgnoringCase(url, "https://")) return {kSchemeHttps, kSchemeHttps};
  return {kSchemeHttp | kSchemeHttps, kSchemeHttp | kSchemeHttps};
}

int DownloadArchive(const std::string& url, const fs::path& localFile, const DownloadLimits& limits) {
  std::error_code ec;
  fs::remove(localFile, ec);
  RemoveStaleParts(localFile);
  PartFile part(localFile);
  if (!part.created()) return 0;
  BlockWriter writer(part.fd(), limits.maxBytes);
  return Transfer(url, writer, limits) && part.Commit() ? 1 : 0;
}

}  // namespace yarro
