#pragma once
// A sound file player on PulseAudio, as the recorder keeps one playing: the
// whole file is decoded at creation (FFmpeg) into 44,100 Hz 16-bit stereo,
// then written, scaled by `volume`, to a playback stream of the default
// output on a thread of its own, `numberOfLoops` more times (-1: without
// end).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace casting {

class AudioPlayer {
 public:
  static constexpr uint32_t kRate = 44100;

  // Null when the file cannot be read or holds no sound; `error` says why.
  static std::unique_ptr<AudioPlayer> initWithContentsOfFile(const std::string& path,
                                                             std::string* error = nullptr);
  ~AudioPlayer();
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  int32_t numberOfLoops = 0;
  float volume = 1.0f;

  // Opens the output stream (`server` null: the default server); false,
  // with `error`, when there is no output to play to.
  bool prepareToPlay(const char* server = nullptr, std::string* error = nullptr);
  // Starts playing from the start, preparing first when needed; false when
  // the output cannot be opened.
  bool play();
  // Ends playing once the write in progress returns (10 ms of sound at most).
  void stop();
  bool isPlaying() const { return playing_.load(); }

  // Frames per channel in the decoded file, and written so far.
  size_t frameCount() const { return samples_.size() / 2; }
  uint64_t framesPlayed() const { return played_.load(); }
  // The decoded file, interleaved left and right.
  const std::vector<int16_t>& samples() const { return samples_; }

 private:
  struct Output;
  explicit AudioPlayer(std::vector<int16_t> samples);
  void run();

  std::vector<int16_t> samples_;
  std::unique_ptr<Output> output_;
  std::atomic<bool> playing_{false};
  std::atomic<uint64_t> played_{0};
  std::thread thread_;
};

}  // namespace casting
