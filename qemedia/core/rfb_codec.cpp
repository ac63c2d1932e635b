#include "qemedia/core/rfb_codec.h"

#include <poll.h>
#include <rfb/rfb.h>
#include <rfb/rfbclient.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "qemedia/core/rfb_client_cleanup.h"
#include "qemedia/core/share_log.h"

// The region header has no C++ linkage of its own.
extern "C" {
#include <rfb/rfbregion.h>
}

namespace qemedia {
namespace {

constexpr std::string_view kSource = "qemedia/Core/src/desktop/RfbCodec";
constexpr int kTile = 32;
constexpr int kTightCompressLevel = 9;
constexpr int kJpegQuality = 90;
constexpr int kSubsampling444 = 0;

void quietLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { rfbLogEnable(0); });
}

// Reads one end of a socket pair until the other end is shut down.
std::vector<uint8_t> drain(int fd) {
  std::vector<uint8_t> out;
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      out.insert(out.end(), chunk, chunk + n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, 1000);
      continue;
    }
    return out;
  }
}

}  // namespace

std::vector<Tile> changedTiles(const uint8_t* now, const uint8_t* before, uint16_t width,
                               uint16_t height) {
  std::vector<Tile> tiles;
  const size_t stride = size_t(width) * 4;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; x += kTile) {
      const int run = std::min(kTile, width - x);
      const size_t at = y * stride + size_t(x) * 4;
      if (std::memcmp(now + at, before + at, size_t(run) * 4) == 0) continue;
      const int y2 = std::min(y + kTile, int(height));
      tiles.push_back({uint16_t(x), uint16_t(y), uint16_t(run), uint16_t(y2 - y)});
    }
  }
  return tiles;
}

struct RfbEncoder::Impl {
  rfbScreenInfoPtr screen = nullptr;
  rfbClientPtr client = nullptr;
  uint16_t width = 0, height = 0;
  std::vector<uint8_t> lastFrame;
  std::vector<uint8_t> update;
  bool forceFull = false;

  void releaseScreen() {
    if (!screen) return;
    screen->frameBuffer = nullptr;  // the grab's, not ours
    rfbScreenCleanup(screen);       // also closes and frees the pseudo-client
    screen = nullptr;
    client = nullptr;
  }

  // A fresh socket pair for the pseudo-client; the other end is returned.
  int rewire() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return -1;
    if (client->sock >= 0) ::close(client->sock);
    client->sock = pair[0];
    return pair[1];
  }
};

RfbEncoder::RfbEncoder() : impl_(std::make_unique<Impl>()) { quietLibrary(); }

RfbEncoder::~RfbEncoder() { release(); }

int RfbEncoder::setScreen(uint16_t width, uint16_t height, uint8_t depth) {
  Impl& s = *impl_;
  s.releaseScreen();
  s.screen = rfbGetScreen(nullptr, nullptr, width, height, 8, 3, 4);
  if (!s.screen) {
    qlogNullptrError(kSource, 1);
    return 22;
  }
  rfbPixelFormat& f = s.screen->serverFormat;
  f.bitsPerPixel = 32;
  f.depth = depth;
  f.bigEndian = 0;
  f.trueColour = 1;
  f.redMax = 0xFF0000 >> 16;
  f.greenMax = 0x00FF00 >> 8;
  f.blueMax = 0xFF;
  f.redShift = 16;
  f.greenShift = 8;
  f.blueShift = 0;
  s.screen->frameBuffer = nullptr;
  // The grab already shows the pointer; the library's own would be drawn into the grab.
  s.screen->cursor = nullptr;
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
    qlogNullptrError(kSource, 2);
    return 22;
  }
  s.client = rfbNewClient(s.screen, pair[0]);
  if (!s.client) {
    ::close(pair[0]);
    ::close(pair[1]);
    qlogNullptrError(kSource, 3);
    return 22;
  }
  ::close(pair[1]);  // the greeting goes nowhere
  rfbClientPtr c = s.client;
  c->protocolMajorVersion = 3;
  c->protocolMinorVersion = 8;
  c->state = rfbClientRec::RFB_NORMAL;
  c->preferredEncoding = rfbEncodingTight;
  c->correMaxWidth = c->correMaxHeight = 48;
  c->tightCompressLevel = kTightCompressLevel;
  c->tightQualityLevel = 9;
  c->turboQualityLevel = kJpegQuality;
  c->turboSubsampLevel = kSubsampling444;
  c->enableLastRectEncoding = TRUE;
  c->format = s.screen->serverFormat;
  c->translateFn = rfbTranslateNone;
  sraRgnDestroy(c->modifiedRegion);
  c->modifiedRegion = sraRgnCreateRect(0, 0, width, height);
  s.width = width;
  s.height = height;
  s.lastFrame.resize(size_t(width) * height * 4, 0);
  s.forceFull = false;
  return 0;
}

int RfbEncoder::encode(const VideoFrame& grab, bool keyFrame, VideoFrame& out) {
  Impl& s = *impl_;
  out = {};
  if (!s.screen || !s.client) {
    qlogNullptrError(kSource, 4);
    return 22;
  }
  const size_t bytes = size_t(s.width) * s.height * 4;
  // The change detection reads width x height x 4 bytes of the grab.
  if (!grab.data || grab.size < bytes) {
    qlogBoolError(kSource, 5);
    return 22;
  }
  // The grab goes whole into the copy of the last frame.
  if (s.lastFrame.size() < grab.size) {
    qlog("[e][sharer]assertion failed: %s", "_lastFrame.size() >= cbBuffer");
    return 22;
  }
  rfbClientPtr c = s.client;
  s.screen->frameBuffer = reinterpret_cast<char*>(const_cast<uint8_t*>(grab.data));
  sraRgnDestroy(c->requestedRegion);
  c->requestedRegion = sraRgnCreateRect(0, 0, s.width, s.height);
  if (keyFrame || s.forceFull) {
    rfbMarkRectAsModified(s.screen, 0, 0, s.width, s.height);
    s.forceFull = false;
  } else {
    for (const Tile& t : changedTiles(grab.data, s.lastFrame.data(), s.width, s.height))
      rfbMarkRectAsModified(s.screen, t.x, t.y, t.x + t.width, t.y + t.height);
  }
  std::memcpy(s.lastFrame.data(), grab.data, bytes);

  // Nothing changed: still one FramebufferUpdate, of no rectangles, so the
  // viewer gets a frame every grab.
  if (sraRgnEmpty(c->modifiedRegion)) {
    s.screen->frameBuffer = nullptr;
    s.update = {rfbFramebufferUpdate, 0, 0, 0};
    out = {s.update.data(), static_cast<uint32_t>(s.update.size())};
    return 0;
  }

  const int peer = s.rewire();
  if (peer < 0) {
    qlogNullptrError(kSource, 6);
    return 22;
  }
  std::vector<uint8_t> written;
  std::thread reader([&] { written = drain(peer); });
  sraRegionPtr region = sraRgnCreateRgn(c->modifiedRegion);
  const bool sent = rfbSendFramebufferUpdate(c, region);
  sraRgnDestroy(region);
  ::shutdown(c->sock, SHUT_WR);
  reader.join();
  ::close(peer);
  // Fresh compression for the next frame.
  for (int i = 0; i < 4; ++i) {
    if (c->zsActive[i]) {
      deflateEnd(&c->zsStruct[i]);
      c->zsActive[i] = FALSE;
    }
  }
  s.screen->frameBuffer = nullptr;
  if (!sent) {
    qlog("[e][sharer]frame update failed");
    s.forceFull = true;
    return 22;
  }
  if (written.size() > kMaxEncodedFrame) {
    qlog("[e][sharer]frame too large: %u", static_cast<uint32_t>(written.size()));
    s.forceFull = true;
    return 7;
  }
  s.update = std::move(written);
  out = {s.update.data(), static_cast<uint32_t>(s.update.size())};
  return 0;
}

int RfbEncoder::release() {
  impl_->releaseScreen();
  return 0;
}

namespace {

constexpr std::string_view kDecoderSource = "qemedia/Core/src/desktop/RfbCodec";
// The decoder finds itself in its client under this tag.
void* const kDecoderTag = reinterpret_cast<void*>(uintptr_t{123});

void quietClient(const char*, ...) {}

}  // namespace

struct RfbDecoder::Impl {
  rfbClient* client = nullptr;
  Display display;
  uint8_t bitsPerPixel = 0, depth = 0;
  uint16_t width = 0, height = 0;

  void destroy() {
    if (!client) return;
    free(client->frameBuffer);
    client->frameBuffer = nullptr;
    client->sock = RFB_INVALID_SOCKET;
    cleanupRfbClient(client);
    client = nullptr;
  }

  // A sharer's new-size rectangle would have the client resize the picture the
  // display reads at the size of the frame header: refused, and the frame's
  // decoding ends there.
  static rfbBool keepFrameBuffer(rfbClient* c) {
    auto* self = static_cast<Impl*>(rfbClientGetClientData(c, kDecoderTag));
    if (self) {
      c->width = self->width;
      c->height = self->height;
      c->updateRect = {0, 0, self->width, self->height};
    }
    qlog("[e][viewer] frame buffer resize refused");
    return FALSE;
  }

  static void finished(rfbClient* c) {
    auto* self = static_cast<Impl*>(rfbClientGetClientData(c, kDecoderTag));
    if (!self) {
      qlogNullptrError(kDecoderSource, 11);
      return;
    }
    if (self->display && c->width == self->width && c->height == self->height)
      self->display({reinterpret_cast<const uint8_t*>(c->frameBuffer),
                     uint32_t(c->width) * c->height * c->format.bitsPerPixel / 8});
  }
};

RfbDecoder::RfbDecoder() : impl_(std::make_unique<Impl>()) {
  rfbClientLog = rfbClientErr = quietClient;
}

RfbDecoder::~RfbDecoder() { impl_->destroy(); }

int RfbDecoder::configure(uint8_t bitsPerPixel, uint8_t depth, uint16_t width, uint16_t height) {
  Impl& s = *impl_;
  if (s.client && bitsPerPixel == s.bitsPerPixel && depth == s.depth && width == s.width &&
      height == s.height)
    return 0;
  s.destroy();
  const int sample = bitsPerPixel == 8 ? 3 : bitsPerPixel == 16 ? 5 : 8;
  const int bytes = std::max(1, bitsPerPixel / 8);
  s.client = rfbGetClient(sample, 3, bytes);
  if (!s.client) {
    qlogNullptrError(kDecoderSource, 12);
    return 22;
  }
  rfbClient* c = s.client;
  c->format.bitsPerPixel = static_cast<uint8_t>(bytes * 8);
  c->format.redShift = static_cast<uint8_t>(2 * sample);
  c->format.greenShift = static_cast<uint8_t>(sample);
  c->format.blueShift = 0;
  c->width = width;
  c->height = height;
  c->FinishedFrameBufferUpdate = &Impl::finished;
  c->MallocFrameBuffer = &Impl::keepFrameBuffer;
  rfbClientSetClientData(c, kDecoderTag, &s);
  c->appData.compressLevel = 3;
  c->appData.qualityLevel = 8;
  c->updateRect = {0, 0, width, height};
  // No server to tell the format to: the frames come in the sharer's format.
  c->frameBuffer = static_cast<uint8_t*>(calloc(size_t(width) * height, size_t(bytes)));
  if (!c->frameBuffer && size_t(width) * height != 0) return -1;
  s.bitsPerPixel = bitsPerPixel;
  s.depth = depth;
  s.width = width;
  s.height = height;
  return 0;
}

int RfbDecoder::getPixelInfo(PixelInfo& info) const {
  if (const rfbClient* c = impl_->client) {
    info.redMax = c->format.redMax;
    info.greenMax = c->format.greenMax;
    info.blueMax = c->format.blueMax;
    info.redShift = c->format.redShift;
    info.greenShift = c->format.greenShift;
    info.blueShift = c->format.blueShift;
  }
  return 0;
}

int RfbDecoder::decode(const VideoFrame& frame, Display display) {
  Impl& s = *impl_;
  s.display = std::move(display);
  if (!frame.data) {
    qlogNullptrError(kDecoderSource, 13);
    return 22;
  }
  if (!s.client || !s.client->frameBuffer) {
    qlogNullptrError(kDecoderSource, 14);
    return 22;
  }
  if (frame.size == 0 || frame.size >= kMaxEncodedFrame) {
    qlogBoolError(kDecoderSource, 15);
    return 22;
  }
  // The client reads the frame from a socket that ends after it, so handling
  // stops once its bytes are used up.
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 22;
  // The client stops reading at the first bad message and shuts its end: the
  // writer then sees EPIPE, which ends the frame, never SIGPIPE, which would
  // end the whole client.
  std::thread writer([fd = pair[1], data = frame.data, size = frame.size] {
    size_t sent = 0;
    while (sent < size) {
      const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // EPIPE: the client has stopped reading
      sent += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
  });
  rfbClient* c = s.client;
  c->sock = pair[0];
  c->buffered = 0;
  while (HandleRFBServerMessage(c)) {
  }
  ::shutdown(pair[0], SHUT_RDWR);  // a writer still blocked gives up
  writer.join();
  ::close(pair[0]);
  ::close(pair[1]);
  c->sock = RFB_INVALID_SOCKET;
  c->buffered = 0;
  for (int i = 0; i < 4; ++i) {
    if (c->zlibStreamActive[i]) {
      inflateEnd(&c->zlibStream[i]);
      c->zlibStreamActive[i] = FALSE;
    }
  }
  return 0;
}

}  // namespace qemedia
