#pragma once
// The dev host's audio driver for casting, scripted: whether it is installed
// and whether an install works. Read and written from any thread.
#include <atomic>

namespace devhost {

struct ScriptedAudioDriver {
  std::atomic<bool> installed{false};
  std::atomic<bool> installWorks{true};
};

}  // namespace devhost
