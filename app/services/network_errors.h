#pragma once
// Failures of the network layer under the app's HTTP clients: the socket, the
// TLS handshake and the HTTP protocol. The exception catcher does not report
// them (the connection's owner handles a dropped connection).
#include <stdexcept>

class SocketException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HandshakeException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Not `HttpException`: that is the app's own API error (http_exception.h),
// which the white list does not name.
class HttpProtocolException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
