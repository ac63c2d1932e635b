#include "casting/mirror/pulse_sound_capture.h"

#include <pulse/error.h>
#include <pulse/simple.h>

namespace casting {

struct PulseSoundCapture::Stream {
  pa_simple* s = nullptr;
  ~Stream() {
    if (s) pa_simple_free(s);
  }
};

std::unique_ptr<PulseSoundCapture> PulseSoundCapture::open(const char* server,
                                                           const std::string& source, Chunk onChunk,
                                                           std::string* error) {
  const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.fragsize = kChunkBytes;
  int code = 0;
  auto stream = std::make_unique<Stream>();
  stream->s = pa_simple_new(server, "velacord", PA_STREAM_RECORD, source.c_str(), "mirror sound",
                            &spec, nullptr, &attr, &code);
  if (!stream->s) {
    if (error) *error = pa_strerror(code);
    return nullptr;
  }
  return std::unique_ptr<PulseSoundCapture>(
      new PulseSoundCapture(std::move(stream), std::move(onChunk)));
}

PulseSoundCapture::PulseSoundCapture(std::unique_ptr<Stream> stream, Chunk onChunk)
    : stream_(std::move(stream)), onChunk_(std::move(onChunk)) {
  thread_ = std::thread([this] { run(); });
}

PulseSoundCapture::~PulseSoundCapture() { stop(); }

void PulseSoundCapture::stop() {
  running_ = false;
  if (thread_.joinable()) thread_.join();
}

void PulseSoundCapture::run() {
  while (running_) {
    std::vector<uint8_t> chunk(kChunkBytes);
    int code = 0;
    // A source always delivers (a monitor of a silent sink gives silence),
    // so this returns within a chunk's time.
    if (pa_simple_read(stream_->s, chunk.data(), chunk.size(), &code) < 0) break;
    if (running_ && onChunk_) onChunk_(std::move(chunk));
  }
}

}  // namespace casting
