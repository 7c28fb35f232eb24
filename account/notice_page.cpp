// SPDX-License-Identifier: MIT
#include "account/notice_page.h"

#include <curl/curl.h>

#include "account/session_url.h"
#include "platform/client_directory.h"
#include "platform/connected_state.h"

namespace yarro {
namespace {

// The probe runs on the window thread while the sign-in dialog opens, and
// the dialog stays unseen until it returns. Left to the system's defaults
// (60 s to connect, and again to receive) an unreachable portal would hold
// the client that long before the operator could sign in; a portal on a
// working network answers well within these bounds, and a slower one gets
// the local page, which says sign-in still works.
constexpr long kConnectTimeoutMs = 3000;
constexpr long kWholeProbeTimeoutMs = 4000;

// The body is not needed: the answer's status line is what the probe asks
// for. Refusing the first bytes ends the transfer at once.
std::size_t RefuseBody(char*, std::size_t, std::size_t, void*) { return 0; }

int ToInternetError(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return kErrorNameNotResolved;
    case CURLE_COULDNT_CONNECT:
      return kErrorCannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return kErrorTimedOut;
    default:
      return kErrorOther;
  }
}

}  // namespace

int ProbePortalAddress(const std::string& address) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return kErrorOther;
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Cache-Control: no-cache");
  headers = curl_slist_append(headers, "Pragma: no-cache");

  // No proxy is named: like the system's pre-configured access, curl takes
  // it from the environment (http_proxy, no_proxy) when one is set there.
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, kNoticeUserAgent);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kWholeProbeTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &RefuseBody);

  const CURLcode result = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  // An answer that arrived counts, however the transfer ended afterwards
  // (the refused body ends it with a write error).
  if (status > 0) return kProbeAnswered;
  return result == CURLE_OK ? kErrorOther : ToInternetError(result);
}

QUrl LocalNoticePage() {
  return QUrl::fromLocalFile(QString::fromStdString(ClientDirectory() + "/" + kLocalNoticeFile));
}

QUrl ChooseNoticePage() {
  if (!IsConnected()) return LocalNoticePage();
  const std::string address = PortalAddress(kNoticePagePath);
  switch (ProbePortalAddress(address)) {
    case kProbeAnswered:
      return AddressToUrl(address);
    case kErrorNameNotResolved:
    case kErrorCannotConnect:
    case kErrorTimedOut:
      return LocalNoticePage();
    default:
      return QUrl();
  }
}

}  // namespace yarro
