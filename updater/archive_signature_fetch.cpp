// SPDX-License-Identifier: MIT
#include "updater/archive_signature_fetch.h"

#include <system_error>

#include "updater/archive_download.h"
#include "updater/archive_signature.h"

namespace yarro {

bool ArchiveSignatureHolds(const std::string& archiveUrl, const std::filesystem::path& localArchive,
                           const std::filesystem::path& publicKeyFile) {
  const std::filesystem::path signatureFile = SignatureFileFor(localArchive);
  // The && short-circuits: the archive is checked only when the signature download returned 1, so
  // a failed download gives false without the key or the archive being read.
  const bool holds = DownloadArchive(archiveUrl + ".sig", signatureFile) == 1 &&
                     CheckFileSignature(publicKeyFile, localArchive) == SignatureCheck::kValid;
  std::error_code ec;
  // Errors go into `ec`, so this cleanup never throws and `holds` is returned unchanged. The
  // removal also runs after a failed download, clearing whatever that left, if anything.
  std::filesystem::remove(signatureFile, ec);
  return holds;
}

}  // namespace yarro
