#pragma once
// Decodes one encoded frame with LibVNCClient onto a picture (tests): the
// frame goes through a socket pair that is shut after it, so the client
// handles exactly that message.
#include <rfb/rfbclient.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "qemedia/core/rfb_client_cleanup.h"

namespace qemedia::testing {

inline void quietClientLog(const char*, ...) {}

// `picture` is width × height × 4 bytes (blue, green, red, unused) and is drawn over.
inline bool decodeOnto(const uint8_t* frame, size_t length, uint16_t width, uint16_t height,
                       std::vector<uint8_t>& picture) {
  rfbClientLog = rfbClientErr = quietClientLog;
  rfbClient* client = rfbGetClient(8, 3, 4);
  client->width = width;
  client->height = height;
  client->frameBuffer = picture.data();
  client->format.bitsPerPixel = 32;
  client->format.depth = 24;
  client->format.trueColour = 1;
  client->format.bigEndian = 0;
  client->format.redMax = client->format.greenMax = client->format.blueMax = 255;
  client->format.redShift = 16;
  client->format.greenShift = 8;
  client->format.blueShift = 0;
  int pair[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
  client->sock = pair[0];
  // The frame may not fit the socket's buffer: it is written while the client reads.
  std::thread writer([fd = pair[1], frame, length] {
    size_t sent = 0;
    while (sent < length) {
      const ssize_t n = ::send(fd, frame + sent, length - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
  });
  const bool ok = HandleRFBServerMessage(client);
  ::shutdown(pair[0], SHUT_RDWR);
  writer.join();
  ::close(pair[0]);
  ::close(pair[1]);
  client->frameBuffer = nullptr;
  client->sock = RFB_INVALID_SOCKET;
  cleanupRfbClient(client);
  return ok;
}

}  // namespace qemedia::testing
