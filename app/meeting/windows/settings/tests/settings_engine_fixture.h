#pragma once
// The settings window's engine against the scripted host: a videoSetting
// engine in English with a real key-value store, the RTC stand-in behind the
// plugin channel, and the toasts and engine-sync traffic read back.
#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/l10n/s.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_preview_wrapper.h"
#include "app/meeting/model/tests/config_test_support.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/shell/controls/window_toast.h"
#include "app/shell/desktop_channel_manager.h"

namespace settings_testing {

using Json = nlohmann::ordered_json;

inline QApplication& guiApp() {
  static int argc = 1;
  static char name[] = "settings_window_test";
  static char* argv[] = {name, nullptr};
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

class SettingsEngineTest : public meeting_testing::MeetingWorldTest {
 protected:
  SettingsEngineTest() {
    guiApp();
    S::load(Locale{"en", {}, {}});
    DesktopChannelManager::instance().init();
    ZelkTeklSdkPreviewWrapper::resetInstance();
    host.answer(kMeetingToHostCommand, [](const Value&) {
      return std::optional<Value>(channels::EncodableList{Value()});
    });
    ConfEngineStateUtil::resetForTest();
    ConfEngineStateUtil::init(ConfFrontEngineType::videoSetting);
    clock.runUntilIdle();
    WindowToast::instance().removeAll();
    host.clearSent();
    host.rtcCalls.clear();
  }
  ~SettingsEngineTest() override {
    clock.runUntilIdle();
    WindowToast::instance().removeAll();
    ConfEngineStateUtil::resetForTest();
  }

  // The parameters of every engine-sync command `method` sent so far.
  std::vector<Json> synced(const std::string& method) {
    clock.runUntilIdle();
    std::vector<Json> out;
    for (const auto& params : hostCommands("engine_state_sync"))
      if (params.value("callMethod", "") == method) out.push_back(params.at("callParams"));
    return out;
  }
  // The host messages of one event, their parameters as JSON.
  std::vector<Json> hostMessages(const std::string& event) {
    clock.runUntilIdle();
    std::vector<Json> out;
    for (const auto& m : host.sentMessages(event))
      out.push_back(m.params ? Json::parse(*m.params, nullptr, false) : Json());
    return out;
  }
  // Reports of one id: their parameters.
  std::vector<Json> reports(const std::string& id) {
    std::vector<Json> out;
    for (const auto& m : hostMessages("local_report")) {
      const Json data = m.contains("data") ? Json::parse(m.value("data", "{}"), nullptr, false) : m;
      if (data.value("rep_id", "") == id) {
        Json entry = data.at("rep_params");
        entry["rep_type"] = data.value("rep_type", "");
        out.push_back(entry);
      }
    }
    return out;
  }
  // The toast on show now, "" when none; the queue is emptied.
  std::string takeToast() {
    clock.runUntilIdle();
    auto* view = dynamic_cast<CommonToastView*>(WindowToast::instance().currentToast());
    const std::string text = view ? view->message().toStdString() : "";
    WindowToast::instance().removeAll();
    return text;
  }
  // Log lines of the app that contain `part`.
  int logCount(const std::string& part) {
    clock.runUntilIdle();
    int n = 0;
    for (const auto& m : host.sentMessages("log_event"))
      if (m.params && m.params->find(part) != std::string::npos) ++n;
    return n;
  }
  // A picture file of the given size.
  std::string picture(const QString& name, int w, int h, QColor colour = Qt::darkCyan) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = files.filePath(name);
    image.save(path);
    return path.toStdString();
  }
  void pickNext(const std::string& path) {
    host.answer(kARSettingPickPicture, [path](const Value&) -> std::optional<Value> {
      return Value(channels::EncodableList{Value(path)});
    });
  }

  PreferenceHost prefs;
  QTemporaryDir files;
};

}  // namespace settings_testing
