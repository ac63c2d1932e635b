#pragma once
// BKMQTTManager: this computer's end of the slide-show remote. It connects to
// the broker the cast-code server names, carries out the phone's commands on
// the presentation application (BKPPTController) one at a time on a queue of
// its own, and publishes the presentation's state to the phone after each
// command and whenever a one-second poll sees a change. The broker client is
// libmosquitto; its notifications are moved to the main queue.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/defaults/property_list.h"
#include "platform/dispatch/queue.h"

namespace casting {

class BKMQTTManager {
 public:
  using Callback = void (*)(const defaults::Value& record);
  static BKMQTTManager& sharedManager();
  BKMQTTManager();
  ~BKMQTTManager();
  BKMQTTManager(const BKMQTTManager&) = delete;
  BKMQTTManager& operator=(const BKMQTTManager&) = delete;

  // Set before connect. The password is kept in memory only.
  std::string host;
  int64_t port = 0;
  std::string clientid;
  std::string username;
  std::string password;
  std::string topic;        // the phone's commands arrive here
  std::string mobileTopic;  // the state goes to the phone here
  // Told {"type": 2, "data": command} for "start", "close" and "play".
  std::atomic<Callback> callback{nullptr};

  // Needs host, user name and password; with a connection already made it
  // reconnects with that connection's parameters.
  void connect();
  // Tells the phone the remote is closing, stops the poll and disconnects.
  void disconnect();
  bool isConnected() const;

  void sendMsg(const std::optional<std::string>& bytes, const std::string& topic);
  void sendPPTState();
  void startStateTimer();
  void closeTimer();
  void checkPPTState();
  int64_t getPPTState() const { return state_.load(); }
  void setPPTState(int64_t state);
  int64_t getPPTCurrentPage() const { return currentPage_.load(); }
  void setPPTCurrentPage(int64_t page);

  // The command text of a phone's message; none (logged) for anything else.
  static std::optional<std::string> commandOf(const std::string& payload);
  // The broker's notifications, on the main queue.
  void handleMessage(const std::string& payload, const std::string& topic);
  void connectionClosed() { closeTimer(); }

  // Blocks until the command and publishing queues are idle (tests).
  void drain();

 private:
  struct Connection;
  // The state message with "msg" = state and, when given, the pages.
  std::optional<std::string> stateMessage(int64_t state, std::optional<std::pair<int64_t, int64_t>> pages) const;
  void carryOut(const std::string& command);

  std::atomic<int64_t> state_{0};
  std::atomic<int64_t> currentPage_{0};
  std::mutex lock_;   // writes of state_
  std::mutex lock1_;  // writes of currentPage_
  // The connection of the moment, for publications made on msgQueue_.
  std::shared_ptr<Connection> connection() const;
  mutable std::mutex managerLock_;  // manager_, written on the main queue
  std::shared_ptr<Connection> manager_;
  dispatch::SerialQueue msgQueue_{"BKMQTTManager.msg"};
  dispatch::SerialQueue recvQueue_{"BKMQTTManager.recv"};
  dispatch::TimerId stateTimer_ = 0;
  dispatch::Queue* timerQueue_ = nullptr;
};

}  // namespace casting
