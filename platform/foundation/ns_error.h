#pragma once
// The platform's error value: a domain, a code and a description. Loads that
// fail or are cancelled report one of these to their delegate.
#include <string>

namespace foundation {

inline constexpr const char* NSURLErrorDomain = "NSURLErrorDomain";

enum NSURLErrorCode : int {
  NSURLErrorCancelled = -999,
  NSURLErrorBadURL = -1000,
  NSURLErrorTimedOut = -1001,
  NSURLErrorUnsupportedURL = -1002,
  NSURLErrorCannotFindHost = -1003,
  NSURLErrorCannotConnectToHost = -1004,
  NSURLErrorNetworkConnectionLost = -1005,
  NSURLErrorHTTPTooManyRedirects = -1007,
  NSURLErrorBadServerResponse = -1011,
  NSURLErrorRequestBodyStreamExhausted = -1021,
  NSURLErrorDataLengthExceedsMaximum = -1103,
  NSURLErrorSecureConnectionFailed = -1200,
  NSURLErrorServerCertificateUntrusted = -1202,
  NSURLErrorUnknown = -1,
};

struct NSError {
  std::string domain = NSURLErrorDomain;
  int code = NSURLErrorUnknown;
  std::string localizedDescription;
  bool operator==(const NSError&) const = default;
};

}  // namespace foundation
