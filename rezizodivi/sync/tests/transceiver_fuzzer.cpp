// Resource answers come from the server, with tokens and data of its choosing, between
// uploads, downloads, detaches and reattaches: none of it may crash or stall the transceiver.
// Each input is a list of steps: one byte picks the step, then its arguments follow.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "rezizodivi/sync/image_transceiver.h"
#include "rezizodivi/sync/tests/null_transport.h"
#include "rezizodivi/view/data_uri_info.h"

namespace {

// Answers with the tokens the input gives, negative ones included.
class FuzzTransport : public synctest::NullTransport {
 public:
  int saveResourceToServer(const char*, int) override { return next; }
  int loadResourceFromServer(const char*, int) override { return next; }
  int next = 1;
};

class Sink : public ImageTransceiverEvent {
 public:
  void onImageSaved(const SkString&, const SkString&) override {}
  void onImageLoaded(const SkString&) override {}
};

struct Reader {
  const uint8_t* p;
  size_t left;
  uint8_t byte() {
    if (!left) return 0;
    --left;
    return *p++;
  }
  int32_t int32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | byte();
    return int32_t(v);
  }
  std::string text() {
    size_t n = std::min<size_t>(byte(), left);
    std::string s(reinterpret_cast<const char*>(p), n);
    p += n;
    left -= n;
    return s;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Sink sink;
  ImageTransceiver transceiver(&sink);
  auto transport = std::make_shared<FuzzTransport>();
  transceiver.attachTransport(transport);
  Reader in{data, size};
  while (in.left) {
    switch (in.byte() % 8) {
      case 0: {
        DataUriInfo image;
        image.fName = in.text();
        image.fUri = in.text();
        transceiver.saveToServer(image);
        break;
      }
      case 1:
        transceiver.loadFromServer(SkString("mqz://res/" + in.text()));
        break;
      case 2: {
        const int32_t token = in.int32();
        const std::string answer = in.text();
        transceiver.onReceive(token, answer.empty() && in.byte() % 2 ? nullptr : answer.data(), answer.size());
        break;
      }
      case 3:
        transceiver.detachTransport();
        break;
      case 4:
        transceiver.attachTransport(transport);
        break;
      case 5:
        transceiver.loadFromCache(SkString(in.text()));
        break;
      case 6:
        transceiver.unloadFromCache(SkString(in.text()));
        break;
      default:
        transport->next = in.int32();
        break;
    }
  }
  return 0;
}
