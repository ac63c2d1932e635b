#pragma once
// The sound devices of a PulseAudio server as output devices: every sink is
// an output (id = its index + 1, named by its description), and a sink's
// monitor records under the sink's name, so "Relay Audio" both plays and
// records as it does on the platform the casting code was made for.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "casting/mirror/output_switcher.h"

namespace casting {

class PulseOutputBackend : public OutputDeviceBackend {
 public:
  // Null when the server (null: the default one) cannot be reached.
  static std::unique_ptr<PulseOutputBackend> connect(const char* server = nullptr);
  ~PulseOutputBackend() override;

  std::vector<uint32_t> deviceIDs() override;
  std::optional<bool> hasOutputStreams(uint32_t id) override;
  std::optional<std::string> deviceName(uint32_t id) override;
  uint32_t defaultOutputDevice() override;
  bool setDefaultOutputDevice(uint32_t id) override;
  std::vector<std::string> captureDeviceNames() override;
  int32_t volumeScalar(uint32_t id, float& value) override;
  int32_t mute(uint32_t id, uint32_t& value) override;
  std::optional<std::string> captureSourceName(const std::string& deviceName) override;
  // A sink's change event (volume or mute) calls the listeners of both.
  int32_t addPropertyListener(uint32_t device, Property property, std::function<void()> listener,
                              ListenerId& id) override;
  int32_t removePropertyListener(uint32_t device, Property property, ListenerId id) override;

 private:
  struct Impl;
  struct Watcher;
  // Every capture device: its name, then its source name on the server.
  std::vector<std::pair<std::string, std::string>> captureSources();
  PulseOutputBackend(std::unique_ptr<Impl> impl, std::string server);
  std::unique_ptr<Impl> impl_;
  std::string server_;
  std::unique_ptr<Watcher> watcher_;
};

}  // namespace casting
