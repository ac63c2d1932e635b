// An engine for the float menus' end-to-end test: the app's own root view
// and floating panel, and a control channel "test/engine" through which
// the test acts as the user and asks what the engine heard.
//   open {items, tag}: opens the common menu as the tool bar would.
//   hover {inside}: the pointer enters or leaves the shown menu.
//   click {text}: clicks the menu row that shows the text.
//   events: the float-page events the engine heard, "name params".
//   closed: the float page its channel manager last heard closed.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <memory>

#include "app/im/panels/global_floating_panel_router.h"
#include "app/meeting/bars/conf_independent_menu.h"
#include "app/meeting/extras/tests/pointer_events.h"
#include "app/services/json_params.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_event_broadcast.h"
#include "app/shell/my_home_page.h"
#include "platform/channels/method_channel.h"
#include "platform/engine/default_messenger.h"
#include "platform/engine/engine_start.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/engine/window_frame.h"
#include "platform/engine/window_shown.h"
#include "platform/navigator/guarded_application.h"

namespace {

using channels::EncodableList;
using channels::EncodableValue;
using Json = nlohmann::ordered_json;

QWidget* rowShowing(QWidget* root, const QString& text) {
  for (auto* child : root->findChildren<QWidget*>()) {
    auto* label = dynamic_cast<OneLineText*>(child);
    if (!label || label->text() != text) continue;
    for (QWidget* w = label->parentWidget(); w; w = w->parentWidget())
      if (w->objectName() == "MenuItemWidget") return w;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  nav::GuardedApplication app(argc, argv);
  engine::EngineStart start =
      engine::startEngine(QCoreApplication::arguments(), "float menu test engine");
  if (!start.connection) return start.failureExitCode;
  channels::BinaryMessenger& messenger = start.connection->messenger();
  engine::setDefaultMessenger(&messenger);
  GlobalFloatingPanelRouter::registerPage();

  auto home = std::make_unique<MyHomePage>(start.args.page, start.args.lang);
  messenger.setMessageHandler(engine::kWindowFrameChannel,
                              [&home](const uint8_t* message, size_t size,
                                      channels::BinaryReply reply) {
                                if (auto window = engine::windowSizeFrom(message, size))
                                  home->resize(window->width, window->height);
                                if (reply) reply(nullptr, 0);
                              });
  home->show();
  engine::announceFirstFrame(messenger, *home);

  std::vector<std::string> heard;
  auto recorder = makeListener<NativeEventSignature>(
      [&heard](const std::string& name, const std::optional<std::string>& params) {
        heard.push_back(name + " " + params.value_or(""));
        return EncodableValue();
      });
  DesktopEventBroadcast::registerNativeEvents({"float_page_mouse_inout", "conf_menu_item_click"},
                                              recorder);

  channels::MethodChannel control(&messenger, "test/engine");
  control.setMethodCallHandler([&](const channels::MethodCall& call,
                                   std::unique_ptr<channels::MethodResult> result) {
    const Json args = fromEncodable(call.arguments);
    if (call.method == "open") {
      CommonMenuOptions options;
      options.widgetRect = QRectF(100, 600, 66, 52);
      engine::detach(ConfIndependentMenu::showCommonMenu(args["items"], args["tag"], options));
      result->success();
    } else if (call.method == "hover") {
      QWidget* body = nullptr;
      for (auto* w : home->findChildren<QWidget*>())
        if (w->objectName().startsWith("ConfStandMenuWidget")) body = w->parentWidget();
      if (!body) return result->error("no_menu");
      if (args["inside"].get<bool>()) {
        pointer_events::enter(body);
      } else {
        pointer_events::leave(body);
      }
      result->success();
    } else if (call.method == "click") {
      QWidget* row = rowShowing(home.get(), QString::fromStdString(args["text"].get<std::string>()));
      if (!row) return result->error("no_row");
      pointer_events::click(row);
      result->success();
    } else if (call.method == "events") {
      EncodableList list;
      for (const auto& line : heard) list.push_back(EncodableValue(line));
      result->success(EncodableValue(list));
    } else if (call.method == "closed") {
      result->success(EncodableValue(DesktopChannelManager::instance().lastClosedFloatPage));
    } else {
      result->notImplemented();
    }
  });
  const int status = app.exec();
  home.reset();
  engine::setDefaultMessenger(nullptr);
  return status;
}
