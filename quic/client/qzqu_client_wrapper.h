// The work behind qzqu::QzquClient: one event loop, one QUIC client and one control thread per
// client object; it relays the QUIC client's events to the caller's callback.
#ifndef QUIC_CLIENT_QZQU_CLIENT_WRAPPER_H_
#define QUIC_CLIENT_QZQU_CLIENT_WRAPPER_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "quic/base/thread_posix.h"
#include "quic/client/api/qzqu_client.h"
#include "quic/client/quic_client.h"
#include "quic/event/epoll_server.h"

namespace qzqu {

class QzquClientWrapper : public net::NetEventCallback {
 public:
  static constexpr int32_t kMaxMtu = 1350;

  QzquClientWrapper(const std::string& url, net::NetEventCallback* callback);
  ~QzquClientWrapper() override;

  bool init();
  void connect(int32_t timeout_ms);
  bool ping(int32_t timeout_ms);
  void disconnect();
  void send(const char* data, int32_t length);
  void send_stream_data(const char* data, int32_t length, bool fin, const char* stream_name,
                        uint8_t priority);
  void send_stream_data(const char* data, int32_t length, const char* fec_data, int32_t fec_length,
                        bool fin, const char* stream_name, uint8_t priority);
  void set_mtu(int32_t mtu);
  uint64_t connection_id();
  void set_min_log_level(int32_t level);
  void enable_block_stream(bool enable);
  const std::string& get_connection_stats();
  bool get_bransk_stats(int32_t timeout_ms);
  void set_keep_alive(int32_t interval_s, int32_t timeout_s);
  static std::string get_bransk_version();
  // The IPv6 address a NAT64 network gives the IPv4 literal, found through the prefix of the
  // name reserved for that discovery; empty when there is none. The port is not part of it.
  static std::string ipv4_to_ipv6(const char* ipv4_text, int32_t port);
  // The prefix address with its last four bytes replaced by the IPv4 address (an unparsable
  // text gives all ones, as inet_addr reads it).
  static std::string SynthesizeIpv6(const unsigned char prefix[16], const char* ipv4_text);
  // The URL parse: host, port and path, or an empty host and port 0.
  void resolve_host_name();
  static bool ctrl_thread_func(void* wrapper);
  bool ctrl_thread_process();

  // The handle goes away: at once, or once the connect or the callback under way returns.
  void Release();

  const std::string& host() const { return host_; }
  int32_t port() const { return port_; }
  const std::string& path() const { return path_; }
  int32_t mtu() const { return mtu_; }

  // net::NetEventCallback
  void on_connect_event(int32_t error) override;
  void on_data_received(const char* data, int32_t length) override;
  void on_connection_closed_event(int32_t error) override;
  void on_backend_error_event(int32_t error) override;

 private:
  std::unique_ptr<net::QuicClient> client_;
  net::NetEventCallback* callback_;  // not owned
  std::string url_;
  std::string host_;
  int32_t port_ = 0;
  std::string path_;
  std::unique_ptr<net::EpollServer> eps_;
  int32_t mtu_ = 1200;
  std::unique_ptr<ThreadPosix> process_thread_;
  std::atomic<bool> thread_running_{false};
  int32_t min_log_level_ = 0;
  bool block_streams_ = true;
  std::string stats_copy_;
  // Serialises connect and disconnect against a destruction from another thread.
  std::mutex api_lock_;
  std::atomic<std::thread::id> connect_thread_{};
  std::atomic<std::thread::id> control_thread_{};
  bool destroy_after_connect_ = false;
};

}  // namespace qzqu

#endif  // QUIC_CLIENT_QZQU_CLIENT_WRAPPER_H_
