#pragma once
// The recorder's sound input on PulseAudio: a record stream of one source
// (for "Relay Audio", its sink's monitor) in the capture's format, 44,100 Hz,
// two channels, 16-bit little-endian interleaved, read on a thread of its own
// in chunks of 10 ms and handed to `onChunk` there.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace casting {

class PulseSoundCapture {
 public:
  static constexpr uint32_t kRate = 44100;
  static constexpr size_t kChunkBytes = 441 * 4;
  using Chunk = std::function<void(std::vector<uint8_t>)>;

  // Null when the server (null: the default one) or the source cannot be
  // opened; `error` then says why.
  static std::unique_ptr<PulseSoundCapture> open(const char* server, const std::string& source,
                                                 Chunk onChunk, std::string* error = nullptr);
  ~PulseSoundCapture();
  PulseSoundCapture(const PulseSoundCapture&) = delete;
  PulseSoundCapture& operator=(const PulseSoundCapture&) = delete;

  // Ends the stream once the read in progress returns (10 ms at most).
  void stop();

 private:
  struct Stream;
  explicit PulseSoundCapture(std::unique_ptr<Stream> stream, Chunk onChunk);
  void run();

  std::unique_ptr<Stream> stream_;
  Chunk onChunk_;
  std::atomic<bool> running_{true};
  std::thread thread_;
};

}  // namespace casting
