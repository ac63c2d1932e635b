#pragma once
// A transport without a server, for a session given no address: subscriptions succeed at once,
// uploads get a name made from the data's MD5 digest, and what is broadcast while recording can
// be played back later as if it had been received, with the spacing it was sent with.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "rezizodivi/sync/transport.h"

namespace rtc {
class Thread;
}

class LoopbackTransport : public Transport {
 public:
  // The token of every upload answer and of every download answer.
  static constexpr int kSaveToken = 25294;
  static constexpr int kLoadToken = 50080;

  explicit LoopbackTransport(TransportEvent* event);
  // Stops "wb-loopback"; answers and playback still waiting there are dropped.
  ~LoopbackTransport() override;

  int init() override { return 0; }
  // Reports success at once, on the calling thread.
  void subscribe(std::string url, std::string topic) override;
  void unsubscribe() override;
  void resubscribe() override {}
  void changeUrl(std::string) override {}
  // Records the message while recording; otherwise publishes nothing and returns 0.
  size_t broadcast(std::string&& bytes, bool urgent) override;
  // Answers 3000 ms later on "wb-loopback" with "mqz://res/" and the data's MD5 in hex.
  int saveResourceToServer(const char* data, int length) override;
  // Answers 3000 ms later on "wb-loopback" without data.
  int loadResourceFromServer(const char* name, int length) override;

  void startRecord();
  void stopRecord();
  // Delivers the recorded messages, consuming them; the first at once, the others at their
  // recorded distance from it, continued on "wb-loopback".
  void loopback();

  // The name an upload of these bytes gets.
  static std::string resourceName(const char* data, size_t length);

 private:
  struct Packet {
    int64_t ms;
    std::string bytes;
  };

  std::atomic<bool> recording_{false};
  std::unique_ptr<rtc::Thread> thread_;
  std::mutex lock_;  // the queue, the offset and the playing state
  std::deque<Packet> queue_;
  int64_t offset_ = 0;
  bool playing_ = false;
  // One playback delivers at a time, so that its messages keep their order.
  std::mutex playback_;
};
