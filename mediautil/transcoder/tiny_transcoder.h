#pragma once

// One compression task: a smaller H.264 copy of an MP4 or MOV file, made on a
// worker thread of its own. The video is decoded and encoded anew at a target
// rate chosen from the picture size and frame rate; AAC audio is copied as it
// is. Progress, success and failure reach the host through the task's
// callback, on the worker thread.
//
// The destination is written in place and never deleted: a task that fails
// or is stopped after opening it leaves what it wrote, without a trailer.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "mediautil/transcoder/mtx_transcode.h"

struct AVFrame;
struct AVPacket;

namespace mtx {

// The encoder's FFmpeg name: MTX_TRANS_VIDEO_ENCODER, else "libx264".
std::string video_encoder_name();

// The target bit rate in bit/s: fps × the bits per frame of the first size
// band that holds the picture (either way round), 20971520 outside them all;
// -1 for a width or height of 0 or less.
int guess_best_bitrate(int width, int height, int fps);

// Whether a source of sourceKbps gains from the target (single precision, as
// the rate choice has always been made): target × 1.1 ÷ 1024 not above it.
bool worth_compressing(int target, int64_t sourceKbps);

class TinyTranscoder {
 public:
  TinyTranscoder(int id, std::string source, std::string destination);
  ~TinyTranscoder();  // stops and waits for the worker
  TinyTranscoder(const TinyTranscoder&) = delete;
  TinyTranscoder& operator=(const TinyTranscoder&) = delete;

  // Probe and target: 0; the probe's code; -100 when the source's rate is
  // already below what compression would give.
  int init();
  // Starts the worker; 0.
  int start_compress();
  // Sets the stop flag and waits for the worker; 0. The worker ends at its
  // next packet read, after that packet's report, with no final word.
  int stop_compress();
  int destroy() { return stop_compress(); }
  // Replaces the callback and its user data as one pair.
  void set_notify(compress_notify_func func, void* userData);

  int id() const { return id_; }
  int target_bitrate() const { return targetBitrate_; }

 private:
  struct Work;
  void transcode_thread_fun();
  int transcode(Work& w);
  int video_step(Work& w, const AVPacket* packet);
  int encode_step(Work& w, AVFrame* frame);
  int audio_step(Work& w, AVPacket* packet);
  void notify_compress_progress(int code, int progress);
  void transcode_cleanup(Work& w);

  const std::string source_, destination_;
  const int id_;
  std::mutex notifyMutex_;  // the callback and its user data go together
  compress_notify_func _compress_notify = nullptr;
  void* userData_ = nullptr;
  std::thread worker_;
  std::atomic<bool> stop_{false};
  int width_ = 0, height_ = 0, fps_ = 0;
  int64_t sourceBitrate_ = 0;  // kbit/s
  int duration_ = 0;
  int targetBitrate_ = 0;
};

}  // namespace mtx
