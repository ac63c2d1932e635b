// Chat text as a peer sends it: when the input is a JSON list it is read as
// a message's content parts, as the host channel reads a peer's message (within
// its nesting bound), otherwise it is the message text itself. The
// chat row's text is built from it and split by the link span builder;
// whatever it holds, the pieces must give back the text they came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "app/meeting/extras/im/chat_message_text.h"
#include "app/meeting/extras/im/conf_link_field_span_builder.h"
#include "app/meeting/model/data/conference_message.h"
#include "app/services/emotions_manager.h"
#include "app/services/testing/host_api_script.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// The source text of the pieces: a picture's code, a link without the three
// blanks it shows after its address.
std::string sourceOf(const std::vector<DCInlinePiece>& pieces) {
  std::string out;
  for (const auto& p : pieces) {
    if (!p.isText()) {
      out += p.selectionText;
    } else if (p.onTap) {
      out += p.text.substr(0, p.text.size() - 3);
    } else {
      out += p.text;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::testing::VirtualScheduler clock;
  static engine::ScopedScheduler use(clock);
  static app_testing::HostApiScript host;
  static bool loaded = [] {
    engine::setUncaughtErrorHandler([](std::exception_ptr) {});
    EmotionsManager::instance();
    clock.runUntilIdle();
    return EmotionsManager::instance().isLoaded;
  }();
  (void)loaded;
  std::string text(reinterpret_cast<const char*>(data), size);
  const auto parts = bounded_json::parse<nlohmann::ordered_json>(text);
  if (parts.is_array()) {
    try {
      auto message = ConferenceMessage::fromJson(
          nlohmann::ordered_json{{"isSelfMsg", false}, {"msgContents", parts}});
      text = chatMessageText(message);
    } catch (const std::exception&) {
      return 0;
    }
  }
  const auto pieces = ConfLinkFieldSpanBuilder().build(text, DCTextStyle{});
  if (sourceOf(pieces) != QString::fromStdString(text).toStdString()) std::abort();
  return 0;
}
