#pragma once
// The recorder's software encoding: x264 in one thread, ultrafast with zero
// latency, constant rate factor under a VBV limit. Each frame's parameter
// sets and slices go to the recorder's delegate, length-prefixed or (in the
// datagram form) as numbered records. The encoder is reopened on a real size
// change; a frame larger than the recorder's maxOutputSize is dropped with
// the 30 after it while the capture scale settles. Runs on the video queue.
#include <cstdint>
#include <memory>
#include <vector>

#include "casting/mirror/pixel_buffer.h"
#include "casting/mirror/screen_recorder.h"

namespace casting {

class NXScreenRecorderX264 {
 public:
  // What one picture's units may take up together.
  static constexpr size_t kAssemblyCapacity = 2097152;

  explicit NXScreenRecorderX264(NXScreenRecorder& recorder);
  ~NXScreenRecorderX264();
  NXScreenRecorderX264(const NXScreenRecorderX264&) = delete;
  NXScreenRecorderX264& operator=(const NXScreenRecorderX264&) = delete;

  // 0, or -1 when the encoder cannot be opened.
  int32_t initVideoX264Width(int32_t width, int32_t height);
  void videoEncodeCVImageBuffer(const MVYuvBuffer* buffer);
  void close();

  bool isOpen() const;
  int32_t width() const;
  int32_t height() const;
  // x264's rate settings for outStream: kbit/s and the VBV limit.
  static int32_t bitRateKbps(int32_t outStream);
  static int32_t vbvKbps(int32_t outStream);

 private:
  struct State;
  bool open();
  void walk(const void* nals, int count);

  NXScreenRecorder& recorder_;
  std::unique_ptr<State> state_;
};

}  // namespace casting
