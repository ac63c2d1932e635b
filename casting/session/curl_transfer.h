#pragma once
// One blocking HTTP(S) request over libcurl, for the kit's clients that talk
// to servers which may be HTTPS. Server certificates are checked the standard
// way (a trusted chain and the requested host name); redirects are followed,
// to http and https only, and never from https to http. A trusted-CA file
// setting adds its roots to the system's. Run it off the main queue: it
// blocks until the reply or the time-out.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace casting {

struct CurlRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;  // sent as it stands, with its length
  std::chrono::milliseconds timeout{20000};
};

struct CurlReply {
  enum class Failure {
    none,
    timedOut,
    badAddress,       // the URL could not be used
    cannotConnect,    // nobody took the connection, or the name did not resolve
    connectionLost,   // the server went away before a whole reply
    untrustedServer,  // the certificate's chain or host name failed the check
    other,
  };
  Failure failure = Failure::none;
  std::string error;  // libcurl's text of the failure
  long status = 0;
  std::string contentType;  // as sent, parameters included
  std::string body;
};

// The PEM file of the authorities to trust in place of the system's store
// (a deployment's private authority); the system's store when unset.
inline constexpr const char* kCastTrustedCAFileKey = "NXCastTrustedCAFile";

CurlReply performCurlRequest(const CurlRequest& request);

// True when `url` starts with the https scheme, in any case: schemes are
// case-insensitive (RFC 3986, 3.1), and libcurl takes "HTTPS://" for https.
bool isHttpsUrl(const std::string& url);

}  // namespace casting
