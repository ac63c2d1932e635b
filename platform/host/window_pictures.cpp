/*
 * Asks a window's engine for a picture and hands the bytes on only if they pass the PNG check;
 * each failure reaches the caller as nullopt.
 */
#include "platform/host/window_pictures.h"

#include <cstdio>
#include <cstring>

#include "platform/engine/window_picture.h"
#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"

namespace devhost {

bool WindowPictures::isPng(const uint8_t* data, size_t size) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The null and length tests come first, so memcmp reads eight bytes that exist. Only the
  // signature is compared, so a damaged image behind it still passes.
  return data && size >= sizeof kSignature && size <= engine::kMaxWindowPictureBytes &&
         std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

void WindowPictures::request(EngineId engine,
                             std::function<void(std::optional<std::string> png)> done) {
  EngineLink* link = host_.engine(engine);
  if (!link) {
    done(std::nullopt);
    return;
  }
  const uint8_t ask = 0;
  link->send(engine::kWindowPictureChannel, &ask, 1,
             [engine, done = std::move(done)](const uint8_t* data, size_t size) {
               if (!isPng(data, size)) {
                 // An empty answer ends in nullopt without a log line; other rejected bytes are
                 // logged with their size.
                 if (size > 0) {
                   std::fprintf(stderr, "velacord-host: engine %lld sent no picture (%zu bytes)\n",
                                static_cast<long long>(engine), size);
                 }
                 done(std::nullopt);
                 return;
               }
               done(std::string(reinterpret_cast<const char*>(data), size));
             });
}

}  // namespace devhost
