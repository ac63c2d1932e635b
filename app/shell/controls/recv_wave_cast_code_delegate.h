#pragma once

#include <string>

// Hears the wave-cast information that the sound signal carried.
class RecvWaveCastCodeDelegate {
 public:
  virtual ~RecvWaveCastCodeDelegate() = default;
  virtual void onRecvWaveCastCode(const std::string& info) = 0;
};
