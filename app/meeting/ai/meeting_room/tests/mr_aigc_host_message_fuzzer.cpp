// Feeds "ai_insight_n2f" parameters, as the meeting-room AI window gets them
// from the host, to the message check and the view model. A message the
// check refuses must leave the view model exactly as it was; one it takes
// must set what its action names.
#include <cstdint>
#include <cstdlib>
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
  try {
    const MRAIGCHostMessage parsed = MRAIGCHostMessage::parse(message);
    if (!quiet(parsed.action)) return 0;
    model->onReceivdChangeEventFromNA(message);
    if (notified < 1) std::abort();
    if (parsed.action == "set_conf_info" &&
        (model->confName != *parsed.confName || model->confRoomName != *parsed.confRoomName))
      std::abort();
    if (parsed.action == "conf_end" && model->pageName != "end") std::abort();
  } catch (const MRAIGCMessageError&) {
    if (snapshot(*model) != before || notified != 0) std::abort();
  }
  clock.runUntilIdle();
  model->dispose();
  return 0;
}
