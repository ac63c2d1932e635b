#pragma once

#include <cstdint>
#include <string>

// Records that travel between the script, interface and render sides as the
// decimal text of their address. A text is only trusted once it names a
// record of the asked kind that is alive: records register when made and
// leave when freed, so a wrong or stale number resolves to nothing instead
// of to arbitrary memory.
namespace ae {

// application, script_vm and lua_handler are engine objects that scripts
// hold boxes of; the bindings call them only while they live. frame_data is
// the host's per-frame record that the flat engine functions take by address.
enum class HandleKind : int {
  texture = 0,
  image = 1,
  float_data = 2,
  application = 3,
  script_vm = 4,
  lua_handler = 5,
  frame_data = 6,
};

void register_live_handle(HandleKind kind, const void* record);
void unregister_live_handle(HandleKind kind, const void* record);
bool is_live_handle(HandleKind kind, const void* record);

// The decimal text of the record's address, as handles are written.
std::string handle_text(const void* record);
// The live record of that kind named by the decimal text; null for text that
// is not a whole decimal number, for 0, and for unknown or freed records.
const void* resolve_handle(HandleKind kind, const std::string& text);

template <class T>
T* resolve_handle_as(HandleKind kind, const std::string& text) {
  return static_cast<T*>(const_cast<void*>(resolve_handle(kind, text)));
}

// Registers on construction (copies too) and leaves on destruction.
template <HandleKind K>
class LiveHandle {
 public:
  LiveHandle() { register_live_handle(K, this); }
  LiveHandle(const LiveHandle&) { register_live_handle(K, this); }
  LiveHandle& operator=(const LiveHandle&) { return *this; }
  ~LiveHandle() { unregister_live_handle(K, this); }
};

// A picture the script side hands over by handle: only its size, channel
// type and pixels are read.
struct ImageHandle : LiveHandle<HandleKind::image> {
  int32_t width = 0;
  int32_t height = 0;
  int32_t channel_type = 0;
  unsigned char* pixels = nullptr;
};

}  // namespace ae
