// Configuration texts come from the host: a text the reader refuses names its key and leaves the
// room record and session values as they were (settings read before the key keep their new
// values), and the builder's writer refuses a bad session text with its error, never anything
// else.
//
// Input: one byte (bit 0: the text is a session text for the writer, else a whole configuration
// for the reader), then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "rezizodivi/api/config_builder.h"
#include "rezizodivi/api/rezizodivi_room.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) {
    try {
      rodezi::ConfigBuilder().config(text.c_str(), "Ann", data[0] & 2);
    } catch (const std::invalid_argument&) {
    }
    return 0;
  }
  rodezi::ConfigAttrs settings;
  RezizodiviRoom room;
  rodezi::SessionConfig session;
  std::string missing;
  const rodezi::ConfigAttrs before = settings;
  if (!rodezi::readConfiguration(text.c_str(), settings, room, session, &missing)) {
    if (missing.empty() || !room.userId.empty() || session.startService) std::abort();
    // Nothing is stored before the first setting reads.
    if (missing == "PickShapeMargin" && settings.PickShapeMargin != before.PickShapeMargin) std::abort();
  }
  return 0;
}
