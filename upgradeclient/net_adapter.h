// The update client's transports: the server-address lists, the manager that owns the current
// connection and wraps protocol messages into envelopes, and the QUIC adapter that turns the QUIC
// client's events into worker messages.
#ifndef UPGRADECLIENT_NET_ADAPTER_H_
#define UPGRADECLIENT_NET_ADAPTER_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "quic/client/api/qzqu_client.h"

namespace rodezi_tekl {
namespace comm_base {
class CThreadMSGQueue;
}  // namespace comm_base
}  // namespace rodezi_tekl

namespace upgrade_client {

enum NETADAPTER_TYPE { NETADAPTER_QUIC = 0, NETADAPTER_WEBSOCKET = 1 };

// The stream every update message travels on.
extern const char kUpgradeStreamName[];  // "upgrade_client_stream"

class CServerUrlAgent {
 public:
  // Reads both lists; invalid JSON leaves them empty. Non-string entries, and a value that is
  // not an array, are ignored.
  void init_from_json(const std::string& json);
  // Replaces the lists whose keys the JSON has; invalid JSON changes nothing.
  void update_url_from_json(const std::string& json);
  std::string get_quic_url(uint32_t index) const;
  std::string get_wss_url(uint32_t index) const;
  std::vector<std::string> quic_urls() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> quic_;
  std::vector<std::string> wss_;
};

class INetAdapter {
 public:
  virtual ~INetAdapter() = default;
  virtual bool init(const char* server_address) = 0;
  virtual void uninit() = 0;
  virtual void connect(int timeout_ms) = 0;
  virtual void disconnect() = 0;
  virtual void update(const char* server_address) = 0;
  virtual void send_data(const char* data, int length) = 0;
  virtual int get_net_state() const = 0;
  virtual uint64_t get_connection_id() const = 0;
  virtual const char* get_server_ip_port() = 0;
};

class CBranskAdapter : public net::NetEventCallback, public INetAdapter {
 public:
  explicit CBranskAdapter(rodezi_tekl::comm_base::CThreadMSGQueue* worker_queue);
  ~CBranskAdapter() override;

  void on_connect_event(int32_t error) override;
  void on_data_received(const char* data, int32_t length) override;
  void on_connection_closed_event(int32_t error) override;
  void on_backend_error_event(int32_t error) override;

  bool init(const char* server_address) override;
  void uninit() override;
  void connect(int timeout_ms) override;
  void disconnect() override;
  void send_data(const char* data, int length) override;
  void update(const char* server_address) override;
  int get_net_state() const override { return net_state_; }
  uint64_t get_connection_id() const override { return connection_id_; }
  const char* get_server_ip_port() override { return server_address_.c_str(); }

 private:
  void post(int32_t event, const void* data, int32_t length);

  rodezi_tekl::comm_base::CThreadMSGQueue* worker_queue_;
  std::string server_address_;
  std::unique_ptr<qzqu::QzquClient> client_;
  std::atomic<int32_t> net_state_{0};
  std::atomic<uint64_t> connection_id_{0};
};

class CNetAdapterManager {
 public:
  CNetAdapterManager(const std::string& json,
                     rodezi_tekl::comm_base::CThreadMSGQueue* worker_queue);
  ~CNetAdapterManager();

  void init_server_url_agent(const std::string& json);
  void deinit_server_url_agnet();
  bool init_net_adapter(NETADAPTER_TYPE type);
  bool init_quic_net();
  bool try_quic_next_url();
  // Closes the connection after an exchange: the adapter goes and the ready mark clears.
  void close_net_adapter();
  // Resets both rotation indexes and takes the new lists; the address in use stays.
  void update_server_url(const std::string& json);
  bool send_packet_by_net_adapter(const char* data, int length, uint32_t sequence,
                                  const std::string& userid, const std::string& usernumber,
                                  const std::string& username, const std::string& deviceid,
                                  uint32_t pid, int32_t user_attribute, int32_t msg_type);
  uint64_t get_connection_id();
  bool ready() const { return ready_; }
  std::string current_quic_url();

 private:
  std::atomic<bool> ready_{false};
  std::atomic<uint32_t> quic_index_{0};
  std::atomic<uint32_t> wss_index_{0};
  std::string current_quic_url_;
  std::string current_wss_url_;
  std::unique_ptr<CServerUrlAgent> agent_;
  std::recursive_mutex mutex_;
  std::unique_ptr<INetAdapter> adapter_;
  rodezi_tekl::comm_base::CThreadMSGQueue* worker_queue_;
};

}  // namespace upgrade_client

#endif  // UPGRADECLIENT_NET_ADAPTER_H_
