#pragma once
// The host's pictures of its windows: it asks a window's engine for the PNG
// of what the window shows now (see platform/engine/window_picture.h), so
// that tests and the picture mode can keep a window after each change.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/host/engine_id.h"

namespace devhost {

class DevHost;

class WindowPictures {
 public:
  explicit WindowPictures(DevHost& host) : host_(host) {}

  // `done` gets the PNG bytes, or none when the engine is gone, answers
  // nothing, or answers bytes that are no PNG or too many.
  void request(EngineId engine, std::function<void(std::optional<std::string> png)> done);

  // The bytes start with the PNG signature and are within the limit.
  static bool isPng(const uint8_t* data, size_t size);

 private:
  DevHost& host_;
};

}  // namespace devhost
