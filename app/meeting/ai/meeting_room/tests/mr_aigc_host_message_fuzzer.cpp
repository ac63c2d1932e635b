// Feeds "ai_insight_n2f" parameters, as the meeting-room AI window gets them
// from the host, to the view model. A message that fails must leave the view
// model as it was but for the conference name read before the failure, and
// tell no listener; one it takes must set what its action names.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <nlohmann/json.hpp>

#include "app/meeting/ai/meeting_room/mr_aigc_view_model.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/testing/virtual_scheduler.h"

namespace {

using Json = nlohmann::ordered_json;

std::string snapshot(const MRAIGCViewModel& m) {
  return Json{m.pageName,
              m.confName,
              m.confRoomName,
              m.closeCountdown,
              static_cast<int>(m.winType),
              m.isGenerating,
              m.hasNewInsight,
              m.isLoading,
              m.isFolded}
      .dump();
}

// The actions whose handling sends nothing to the host.
bool quiet(const std::string& action) { return action != "ask_page_trigger_close"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::testing::VirtualScheduler clock;
  static engine::ScopedScheduler scoped(clock);
  const Json message =
      bounded_json::parse<Json>(std::string_view(reinterpret_cast<const char*>(data), size));
  if (message.is_discarded()) return 0;
  auto model = std::make_shared<MRAIGCViewModel>();
  int notified = 0;
  model->addListener([&notified] { ++notified; });
  const std::string before = snapshot(*model);
  const std::string action =
      message.is_object() && message.contains("action") && message["action"].is_string()
          ? message["action"].get<std::string>()
          : std::string();
  if (!quiet(action)) return 0;
  const Json* fields = nullptr;
  if (message.is_object()) fields = message.contains("data") ? &message["data"] : &message;
  auto text = [&](const char* key) -> std::optional<std::string> {
    if (!fields || !fields->is_object() || !fields->contains(key) || !(*fields)[key].is_string())
      return std::nullopt;
    return (*fields)[key].get<std::string>();
  };
  const std::string nameBefore = model->confName;
  try {
    model->onReceivdChangeEventFromNA(message);
    if (notified < 1) std::abort();
    if (action == "set_conf_info" &&
        (model->confName != text("conf_name") || model->confRoomName != text("conf_room_name")))
      std::abort();
    if (action == "conf_end" && model->pageName != "end") std::abort();
  } catch (const MRAIGCMessageError&) {
    if (notified != 0) std::abort();
    // Only a conference name read before the room's failed read stays.
    if (action == "set_conf_info" && text("conf_name")) {
      if (model->confName != *text("conf_name")) std::abort();
      model->confName = nameBefore;
    }
    if (snapshot(*model) != before) std::abort();
  }
  clock.runUntilIdle();
  model->dispose();
  return 0;
}
