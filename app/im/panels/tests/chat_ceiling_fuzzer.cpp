// The chat ceiling panel's inputs from the host and the service: the first
// byte picks what reads the rest: a link recognition reply body, a link that
// gets the scene parameter, a panel key, or card content as the host sends
// it to a panel of two items. Only the readers' own refusals may come out.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "app/im/cards/card_events.h"
#include "app/im/panels/robot_ceiling_dash_board.h"
#include "app/im/panels/zelk_chat_ceiling_aes_util.h"
#include "app/im/panels/zelk_chat_ceiling_panel_view_module.h"
#include "app/services/api2_front.h"
#include "app/services/api2_front_impl.h"
#include "app/services/testing/host_api_script.h"
#include "app/shell/app_runtime.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::testing::VirtualScheduler clock;
  static engine::ScopedScheduler use(clock);
  static app_testing::HostApiScript* host = [] {
    engine::setUncaughtErrorHandler([](std::exception_ptr) {});
    auto* script = new app_testing::HostApiScript();
    for (const char* event : {"chat_ceiling_panel_card_exist", "chat_ceiling_panel_set_cards",
                              "chat_ceiling_panel_load_cards", "chat_ceiling_frame_changed",
                              "chat_ceiling_panel_fold", "event_get_cur_user", "log_event"})
      script->answerHostEvent(event, channels::EncodableValue());
    return script;
  }();
  static ZelkChatCeilingPanelViewModule* panel = new ZelkChatCeilingPanelViewModule(
      false, "g1", "2", "AAECAwQFBgcICQoLDA0ODw", 2, 108, 284,
      {"https://a.example/1", "https://a.example/2"});
  (void)host;
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    switch (data[0] % 4) {
      case 0:
        RecognisedLink::fromBody(text);
        break;
      case 1:
        withSceneParameter(text, "c2lnbg==");
        break;
      case 2:
        ZelkChatCeilingAesUtil::encrypt("{}", text);
        break;
      default:
        Api2FrontImpl::getEventBus().fire(
            GroupRobotPanelDynamicCardNotifyEvent{NA2FrontMessage{"dc_content_changed", text}});
        break;
    }
  } catch (const LinkRecognitionFormatError&) {
  } catch (const CeilingPanelKeyError&) {
  }
  clock.runUntilIdle(60000);
  (void)panel;
  return 0;
}
