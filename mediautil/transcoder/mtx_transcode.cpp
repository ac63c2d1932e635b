/*
 * Puts a C interface over the probe, the thumbnail maker and a table of compression tasks. Every
 * exported function runs its body through guarded, and all but init and destroy answer -2 until
 * g_init is set. Probe and thumbnail requests go straight to mtx::check_file and
 * mtx::get_video_thumb_pic. Compression is stateful: start fills a slot of g_transcoder and
 * returns its index, register and stop look the task up by that index, and stop or destroy empties
 * the slot.
 */
#include "mediautil/transcoder/mtx_transcode.h"

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "mediautil/transcoder/probe.h"
#include "mediautil/transcoder/slog.h"
#include "mediautil/transcoder/tiny_transcoder.h"

namespace {

constexpr int kSlots = 256;
constexpr char g_transcode_sdk_version[] = "1.0.0.4";

bool g_init = false;
// Slot i holds task i; the host calls in from one thread at a time.
std::array<std::unique_ptr<mtx::TinyTranscoder>, kSlots> g_transcoder;

slog::Logger& lg() { return slog::Logger::getInstance(); }

// The lowest empty slot wins, so ids are reused: with tasks 0, 1 and 2 present, stopping 1 makes
// the next start return 1.
int get_available_id() {
  for (int i = 0; i < kSlots; ++i)
    if (!g_transcoder[static_cast<size_t>(i)]) return i;
  return -1;
}

mtx::TinyTranscoder* taskOf(int32_t id) {
  // The unsigned cast folds both bounds into one test: -1 becomes 4294967295 and fails just as 256
  // does.
  if (static_cast<uint32_t>(id) >= kSlots) return nullptr;
  return g_transcoder[static_cast<size_t>(id)].get();
}

// No exception crosses the C interface: one that escapes becomes the code.
template <class F>
int32_t guarded(int32_t code, F&& f) noexcept {
  try {
    return f();
  } catch (const std::exception& e) {
    // Logging can throw too, and an exception leaving this noexcept function would end the
    // process.
    try {
      lg().error("unexpected failure: {}", e.what());
    } catch (...) {
    }
  } catch (...) {
  }
  return code;
}

}  // namespace

extern "C" {

int32_t mtx_trans_init(const char* log_folder) {
  return guarded(0, [&] {
    if (g_init) return 0;
    lg().init(log_folder ? log_folder : "");
    lg().info("enter [mtx_trans_init], Welcome to libmtx_transcode! version:{}",
              g_transcode_sdk_version);
    g_init = true;
    return 0;
  });
}

int32_t mtx_trans_check(const char* path, file_meta_info* info) {
  return guarded(-10, [&] {
    lg().info("enter [mtx_trans_check]");
    if (!g_init) return -2;
    if (!path) return -1;
    return mtx::check_file(path, info);
  });
}

int32_t mtx_trans_get_video_thumb(const char* path, const char* jpeg_path) {
  return guarded(-6, [&] {
    lg().info("enter [mtx_trans_get_video_thumb]");
    if (!g_init) return -2;
    if (!path || !jpeg_path) return -1;
    return mtx::get_video_thumb_pic(path, jpeg_path);
  });
}

int32_t mtx_trans_compress_start(const char* source, const char* destination) {
  return guarded(-1, [&] {
    lg().info("enter [mtx_trans_compress_start]");
    if (!g_init) return -2;
    if (!source || !destination) return -1;
    const int id = get_available_id();
    if (id < 0) return -1;
    auto& slot = g_transcoder[static_cast<size_t>(id)];
    slot = std::make_unique<mtx::TinyTranscoder>(id, source, destination);
    // A task that cannot start gives its slot back: the host gets no id to stop it by.
    if (const int r = slot->init(); r < 0) {
      slot.reset();
      return r;
    }
    try {
      slot->start_compress();
    } catch (...) {
      // The slot is emptied before the rethrow, after which guarded logs the error and answers -1.
      slot.reset();
      throw;
    }
    return id;
  });
}

int32_t mtx_trans_compress_stop(int32_t id) {
  return guarded(-7, [&] {
    lg().info("enter [mtx_trans_compress_stop], id:{}", id);
    if (!g_init) return -2;
    mtx::TinyTranscoder* task = taskOf(id);
    if (!task) return -7;
    task->stop_compress();
    g_transcoder[static_cast<size_t>(id)].reset();
    return 0;
  });
}

int32_t mtx_trans_register_compress_notify(int32_t id, compress_notify_func func,
                                           void* user_data) {
  return guarded(-7, [&] {
    // The pointer is logged as an integer because the formatter rejects function pointers.
    lg().info("enter [mtx_trans_register_compress_notify], id:{}, notify_func:{}", id,
              static_cast<int64_t>(reinterpret_cast<intptr_t>(func)));
    if (!g_init) return -2;
    mtx::TinyTranscoder* task = taskOf(id);
    if (!task) return -7;
    task->set_notify(func, user_data);
    return 0;
  });
}

int32_t mtx_trans_destroy(void) {
  return guarded(0, [&] {
    lg().info("enter [mtx_trans_destroy]");
    // There is no g_init test here, so tasks are stopped whatever the state. The log is shut down
    // last because the lines before that still use it.
    for (auto& slot : g_transcoder) {
      if (!slot) continue;
      slot->stop_compress();
      slot.reset();
    }
    g_init = false;
    lg().info("Say good bye, libmtx_transcode!");
    lg().destroy();
    return 0;
  });
}

}  // extern "C"
