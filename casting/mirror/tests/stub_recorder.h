#pragma once
// A recorder that captures nothing, for tests that drive its encoders.
#include "casting/mirror/screen_recorder.h"

namespace casting::testing {

struct StubRecorder : NXScreenRecorder {
  void startRecordOutputSize(MVSize, int64_t) override {}
  void stop() override {}
  bool isRecording() const override { return recording; }
  bool recording = true;
};

}  // namespace casting::testing
