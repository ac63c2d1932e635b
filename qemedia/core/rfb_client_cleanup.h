#pragma once
// Ends a LibVNCClient client completely. libvncclient 0.9.14 makes a TurboJPEG decoder for
// a client's first JPEG rectangle and rfbClientCleanup never frees it (libjpeg's state
// inside), so every viewer would leak one; it is destroyed here first.
#include <rfb/rfbclient.h>

#if defined(LIBVNCSERVER_HAVE_LIBZ) && defined(LIBVNCSERVER_HAVE_LIBJPEG)
// The TurboJPEG library that libvncclient carries and exports.
extern "C" int tjDestroy(void* handle);
#endif

namespace qemedia {

// rfbClientCleanup with the decoder freed; null is ignored.
inline void cleanupRfbClient(rfbClient* client) {
  if (!client) return;
#if defined(LIBVNCSERVER_HAVE_LIBZ) && defined(LIBVNCSERVER_HAVE_LIBJPEG)
  if (client->tjhnd) {
    tjDestroy(client->tjhnd);
    client->tjhnd = nullptr;
  }
#endif
  rfbClientCleanup(client);
}

}  // namespace qemedia
