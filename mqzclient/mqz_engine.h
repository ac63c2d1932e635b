// The process-wide core behind the interface: it owns the worker, the timer thread (a tick
// to the worker every 250 ms) and a share of the topic registry, and hands out request tokens.
// It lives while any mqz_start is not yet balanced by its mqz_stop.
#ifndef MQZCLIENT_MQZ_ENGINE_H_
#define MQZCLIENT_MQZ_ENGINE_H_

#include <cstdint>

namespace mqz_client {

class CMQZEngine {
 public:
  enum State { kReleased = 0, kInitialised = 1, kRunning = 2 };

  // The engine with one more reference, created when there is none; null when it cannot be.
  static CMQZEngine* AddReference();
  // Drops one reference; the last stops, releases and deletes the engine.
  static void DropReference();
  // The engine, or null; read under the interface lock.
  static CMQZEngine* Instance();

  bool initialize_engine();
  bool start_engine();
  bool stop_engine();
  bool release_engine();
  int32_t state() const { return state_; }
  // The next request token of uploads and downloads, from 1.
  uint64_t next_token() { return ++token_counter_; }

  // Made by AddReference only.
  CMQZEngine() = default;
  ~CMQZEngine();

 private:
  int32_t state_ = kReleased;
  uint64_t token_counter_ = 0;
  bool has_registry_ = false;
  int references_ = 0;
};

}  // namespace mqz_client

#endif  // MQZCLIENT_MQZ_ENGINE_H_
