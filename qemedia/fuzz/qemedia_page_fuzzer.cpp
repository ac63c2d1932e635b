// What the browser hands the plug-in: Cocoa events for its window into the
// viewer's input capture, and page arguments into the scriptable methods'
// conversions. Each record starts with a kind byte; numbers are taken raw,
// so NaN, infinities and huge values come too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/npapi/jsapi_auto.h"
#include "qemedia/plugin/event_source.h"

namespace {

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  template <class T>
  T take() {
    T v{};
    const size_t n = std::min(sizeof v, size_ - at_);
    std::memcpy(&v, data_ + at_, n);
    at_ += n;
    return v;
  }
  std::string text() {
    const size_t n = std::min<size_t>(take<uint8_t>() % 32, size_ - at_);
    std::string s(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Checks what the capture reports: RFB buttons only, releases only of pressed keys.
class CheckingSource : public qemedia::EventSource {
 public:
  CheckingSource() : EventSource(true) {}
  void onMouse(int32_t, int32_t, uint32_t buttons) override {
    if (buttons > 7) std::abort();
  }
  void onWheel(int32_t, int32_t, uint32_t) override {}
  void onKey(uint32_t keyCode, uint32_t keyData) override {
    if (keyData & qemedia::kKeyReleased) {
      if (!pressed.erase(keyCode)) std::abort();
    } else {
      pressed.insert(keyCode);
    }
  }
  void onDraw(CGContextRef) override {}
  std::set<uint32_t> pressed;
};

struct Api : FB::JSAPIAuto {
  Api() { registerMethod("m", FB::make_method(this, &Api::m)); }
  int32_t m(const std::string&, uint64_t, uint32_t, int8_t, double) { return 0; }
};

FB::variant value(Reader& r) {
  switch (r.take<uint8_t>() % 6) {
    case 0:
      return std::monostate{};
    case 1:
      return r.take<uint8_t>() != 0;
    case 2:
      return r.take<int32_t>();
    case 3:
      return r.take<double>();
    default:
      return r.text();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckingSource source;
  Api api;
  Reader r(data, size);
  while (!r.empty()) {
    const uint8_t kind = r.take<uint8_t>();
    if (kind >= 0xF0) {
      FB::VariantList args;
      const int n = kind & 7;
      for (int i = 0; i < n; ++i) args.push_back(value(r));
      try {
        api.Invoke("m", args);
      } catch (const FB::script_error&) {
      }
      continue;
    }
    if (kind == 0xE0) {
      // As the display passes it on: (0, 400] only.
      source.setZoom(1 + r.take<uint16_t>() % 400);
      continue;
    }
    NPCocoaEvent e{};
    e.type = NPCocoaEventType(kind % 16);
    switch (e.type) {
      case NPCocoaEventKeyDown:
      case NPCocoaEventKeyUp:
        e.data.key.keyCode = r.take<uint16_t>();
        e.data.key.isARepeat = r.take<uint8_t>() & 1;
        break;
      case NPCocoaEventFocusChanged:
      case NPCocoaEventWindowFocusChanged:
        e.data.focus.hasFocus = r.take<uint8_t>() & 1;
        break;
      default:
        e.data.mouse.pluginX = r.take<double>();
        e.data.mouse.pluginY = r.take<double>();
        e.data.mouse.buttonNumber = r.take<int32_t>();
        e.data.mouse.deltaX = r.take<double>();
        e.data.mouse.deltaY = r.take<double>();
        break;
    }
    source.onEvent(e);
  }
  return 0;
}
