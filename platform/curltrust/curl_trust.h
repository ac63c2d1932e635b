#pragma once
// Extra trust anchors for a libcurl handle: a deployment's own authority is
// trusted besides the system's store, never instead of it. The system's store
// is OpenSSL's default one (SSL_CERT_FILE and SSL_CERT_DIR when set).
#include <string>

typedef void CURL;

namespace curltrust {

// Adds the PEM certificates of `caFile` to the handle's store of trusted
// roots, with the system's roots kept. The name is kept for the life of the
// process, so the caller's copy may go at once. An empty name changes
// nothing. A file that cannot be read fails the transfer with
// CURLE_SSL_CACERT_BADFILE rather than trusting less than asked.
void addTrustAnchors(CURL* curl, const std::string& caFile);

}  // namespace curltrust
