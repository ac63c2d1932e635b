#pragma once
// The dev host's audio session: a fixed list of output and input routes
// that the engines' "audio_session_manager_event" requests read and switch
// between. A request that cannot be read is answered with null.
#include <string>
#include <vector>

namespace devhost {

class HostApiService;

struct AudioRoute {
  std::string deviceId;
  std::string deviceName;
  // The port kind's position: 1 built-in, 3 speaker, 4 headphones.
  int portType = 0;
};

class AudioSessionEvents {
 public:
  // Starts on the first route of each list.
  explicit AudioSessionEvents(HostApiService& api);

  static const std::vector<AudioRoute>& outputs();
  static const std::vector<AudioRoute>& inputs();
  const AudioRoute& currentOutput() const { return outputs()[output_]; }
  const AudioRoute& currentInput() const { return inputs()[input_]; }

 private:
  size_t output_ = 0;
  size_t input_ = 0;
};

}  // namespace devhost
