// What the QUIC client library tells its user: the connect result, each complete incoming
// message, the connection's close and a back-end error announced by the server.
#ifndef QUIC_CLIENT_NET_EVENT_CALLBACK_H_
#define QUIC_CLIENT_NET_EVENT_CALLBACK_H_

#include <cstdint>

namespace net {

class NetEventCallback {
 public:
  virtual ~NetEventCallback() = default;
  // 0 when connected, 1 when not; on the thread that called connect.
  virtual void on_connect_event(int32_t error) = 0;
  // The data is valid only during the call.
  virtual void on_data_received(const char* data, int32_t length) = 0;
  virtual void on_connection_closed_event(int32_t error) = 0;
  virtual void on_backend_error_event(int32_t error) = 0;
};

}  // namespace net

#endif  // QUIC_CLIENT_NET_EVENT_CALLBACK_H_
