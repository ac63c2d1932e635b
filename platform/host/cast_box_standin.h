#pragma once
// The receiver box the dev host offers for casting: the scripted box on a
// loopback address of its own, run on a queue with a thread of its own, so
// a sender in any engine (or a test) can link, pair and cast to it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "casting/test_tools/box/scripted_box.h"
#include "platform/dispatch/queue.h"

namespace devhost {

struct CastBoxSettings {
  // A loopback address (127.0.0.0/8); anything else is refused.
  std::string host = "127.0.0.2";
  // Empty: the box pairs with the default password.
  std::string screenCode;
};

class CastBoxStandin {
 public:
  // Listens at once; throws std::runtime_error when it cannot.
  explicit CastBoxStandin(CastBoxSettings settings = {});
  ~CastBoxStandin();
  CastBoxStandin(const CastBoxStandin&) = delete;
  CastBoxStandin& operator=(const CastBoxStandin&) = delete;

  const std::string& host() const { return host_; }
  uint16_t port() const { return port_; }

  // What the box received so far (copied on the box's queue).
  std::vector<casting::box::BoxMessage> messages();
  size_t openConnections();
  // Video frames the box has received and decrypted.
  size_t videoFrames();

  // The settings from the environment: VELACORD_CAST_BOX_HOST and
  // VELACORD_CAST_SCREEN_CODE.
  static CastBoxSettings fromEnvironment();

 private:
  std::string host_;
  uint16_t port_ = 0;
  dispatch::SerialQueue queue_{"cast-box"};
  std::unique_ptr<casting::box::ScriptedBox> box_;
};

}  // namespace devhost
