// The QUIC client library's interface: one client object per connection to a server given as
// "qzqu://" address ":" port "/" path, the events it reports through net::NetEventCallback, and
// the process-wide set-up. Nothing of the library's internals is visible here.
//
// Threads: connect reports on_connect_event on the calling thread; once connected, every other
// event comes on the client's control thread "process_thread". send and send_stream_data may
// be called from any thread after init. Destroying the client from inside one of its callbacks,
// or from another thread while connect runs, is allowed.
#ifndef QUIC_CLIENT_API_QZQU_CLIENT_H_
#define QUIC_CLIENT_API_QZQU_CLIENT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace net {

class NetEventCallback {
 public:
  virtual ~NetEventCallback() = default;
  // 0 when connected, 1 when not; on the thread that called connect, before it returns.
  virtual void on_connect_event(int32_t error) = 0;
  // One complete incoming message; the data is valid only during the call.
  virtual void on_data_received(const char* data, int32_t length) = 0;
  // The QUIC error code of a close the caller did not ask for.
  virtual void on_connection_closed_event(int32_t error) = 0;
  // The server's code from a GOAWAY whose reason text is a non-zero number.
  virtual void on_backend_error_event(int32_t error) = 0;
};

}  // namespace net

namespace qzqu {

class QzquClientWrapper;

// Severity, source file, line, prefix length and text; true when the record was handled.
using LogHandler = bool (*)(int severity, const char* file, int line, size_t prefix_length,
                            const std::string& text);

class QzquClient {
 public:
  QzquClient(const std::string& url, net::NetEventCallback* callback);
  ~QzquClient();
  QzquClient(const QzquClient&) = delete;
  QzquClient& operator=(const QzquClient&) = delete;

  // Builds the client for the URL and binds its socket; false when the URL's host is not an
  // address literal or the socket cannot be bound.
  bool init();
  // Connects on the calling thread (-1: the connection's own handshake limits), reports the
  // result through on_connect_event and then starts the control thread.
  void connect(int32_t timeout_ms);
  bool ping(int32_t timeout_ms);
  // Stops the control thread and closes the connection; no close event follows.
  void disconnect();
  // The data on a new request stream.
  void send(const char* data, int32_t length);
  // The data as one block of the named block stream (a plain send when block streams are off).
  void send_stream_data(const char* data, int32_t length, bool fin, const char* stream_name,
                        uint8_t priority);
  void send_stream_data(const char* data, int32_t length, const char* fec_data, int32_t fec_length,
                        bool fin, const char* stream_name, uint8_t priority);
  // At most 1350; larger and negative values become 1350.
  void set_mtu(int32_t mtu);
  uint64_t connection_id();
  void set_min_log_level(int32_t level);
  void enable_block_stream(bool enable);
  // Statistics text of the last connection that closed itself; the client's own copy.
  const std::string& get_connection_stats();
  bool get_bransk_stats(int32_t timeout_ms);
  void set_log_handler(LogHandler handler);

 private:
  QzquClientWrapper* wrapper_;
};

// Creates the process-wide store of cached server states and network figures; never null.
void* qzqu_global_create();
void* qzqu_global_create_wrapper();
// Empties that store.
void qzqu_global_destroy();
void qzqu_global_destroy_wrapper();
std::string qzqu_global_version();

}  // namespace qzqu

// The numeric text of the host's first address; false for an empty name or no result.
bool hostname2ip(const char* host, char* out, unsigned int out_size);

#endif  // QUIC_CLIENT_API_QZQU_CLIENT_H_
