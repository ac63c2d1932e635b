/*
 * Answers one question of the main window with a flag fixed at construction, and keeps what two
 * other events report in lists of limited length. A layout switch is logged, kept and answered
 * before the listeners hear of it, in the order they were added.
 */
#include "platform/host/tool_bar_events.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/host_api_service.h"
#include "platform/host/kept_events.h"

namespace devhost {
namespace {

bool shareScreenMsgFromEnvironment() {
  const char* text = std::getenv("VELACORD_SHARE_SCREEN_MSG");
  return text && std::strcmp(text, "1") == 0;
}

}  // namespace

ToolBarEvents::ToolBarEvents(HostApiService& api, std::optional<bool> shareScreenMsg) : api_(api) {
  // Settled once: the handler holds a copy, so changing the variable later has no effect.
  const bool blocked = shareScreenMsg.value_or(shareScreenMsgFromEnvironment());
  api.setEventHandler("isShareScreenMsg",
                      [blocked](EngineId, const Front2NAMessage&, HostApiService::Completion done) {
                        done(channels::EncodableValue(blocked), std::nullopt);
                      });
  api.setEventHandler("conf_layout_switch", [this](EngineId engine, const Front2NAMessage& m,
                                                   HostApiService::Completion done) {
    std::string params = m.params.value_or("");
    // 4096 bytes still pass. A longer text is answered all the same, but listeners do not hear of
    // it.
    if (params.size() > kMaxParamsBytes) {
      std::fprintf(stderr, "velacord-host: engine %lld layout switch too long (%zu bytes)\n",
                   static_cast<long long>(engine), params.size());
      done({}, std::nullopt);
      return;
    }
    std::fprintf(stderr, "velacord-host: engine %lld layout switch %s\n",
                 static_cast<long long>(engine), params.c_str());
    // Makes room first, so the list never exceeds kMaxKept.
    if (layoutSwitches_.size() == kMaxKept) layoutSwitches_.erase(layoutSwitches_.begin());
    layoutSwitches_.emplace_back(engine, params);
    done({}, std::nullopt);
    for (const auto& listener : layoutListeners_) listener(engine, params);
  });
  keepEvents(api, {"share_conf_to_chat"}, sharedToChat_, kMaxKept, kMaxParamsBytes);
}

// "isShareScreenMsg" stays set, as its handler holds only a copied bool.
ToolBarEvents::~ToolBarEvents() {
  // The handlers hold this object's records.
  for (const char* event : {"conf_layout_switch", "share_conf_to_chat"})
    api_.setEventHandler(event, nullptr);
}

}  // namespace devhost
