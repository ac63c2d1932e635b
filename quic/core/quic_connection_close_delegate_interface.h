// Who ended a connection, and the interface of those that may end one when an
// internal step fails.
#ifndef QUIC_CORE_QUIC_CONNECTION_CLOSE_DELEGATE_INTERFACE_H_
#define QUIC_CORE_QUIC_CONNECTION_CLOSE_DELEGATE_INTERFACE_H_

#include <string>

#include "quic/core/quic_error_codes.h"

namespace net {

enum class ConnectionCloseSource { CLOSED_BY_PEER = 0, CLOSED_BY_SELF = 1 };

class QuicConnectionCloseDelegateInterface {
 public:
  virtual ~QuicConnectionCloseDelegateInterface() = default;
  virtual void OnUnrecoverableError(QuicErrorCode error, const std::string& error_details,
                                    ConnectionCloseSource source) = 0;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_CONNECTION_CLOSE_DELEGATE_INTERFACE_H_
