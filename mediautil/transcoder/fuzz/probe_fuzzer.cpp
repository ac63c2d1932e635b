// A video file from outside: whatever its bytes, the probe and the thumbnail
// maker give a code and release what they took.

extern "C" {
#include <libavutil/log.h>
}

#include <spdlog/spdlog.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "mediautil/transcoder/probe.h"

namespace {

const std::string& scratch() {
  static const std::string dir = [] {
    char t[] = "/tmp/mtx-probe-fuzz-XXXXXX";
    const char* d = mkdtemp(t);
    av_log_set_level(AV_LOG_QUIET);
    spdlog::set_level(spdlog::level::off);
    return std::string(d ? d : "/tmp");
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string video = scratch() + "/in.mp4", jpeg = scratch() + "/out.jpg";
  FILE* f = std::fopen(video.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  file_meta_info info{};
  const int probed = mtx::check_file(video.c_str(), &info);
  if (probed != 0 && probed != -8 && probed != -10) __builtin_trap();
  const int thumb = mtx::get_video_thumb_pic(video.c_str(), jpeg.c_str());
  if (thumb != 0 && thumb != -6 && thumb != -8) __builtin_trap();
  std::remove(jpeg.c_str());
  return 0;
}
