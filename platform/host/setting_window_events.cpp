/*
 * Keeps the settings window in step with the host through handlers registered on the host API and
 * a page-ready hook. Opening the panel either moves an already open window to the asked tab or
 * opens a new one and remembers the tab under its engine id. When that page reports ready, the
 * hook takes the remembered tab, or the scripted one, and sends a full snapshot. Later changes go
 * out as small partial messages to the engines whose page is the settings page. The scenarios at
 * the end steer the same path through process-wide scripted values, which must be set before the
 * page is ready.
 */
#include "platform/host/setting_window_events.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <cstdlib>

#include "platform/host/audio_device_names.h"
#include "platform/host/called_reply_events.h"
#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/multi_window_service.h"
#include "platform/host/window_events.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;
using Completion = HostApiService::Completion;
constexpr int kDefaultPictures = 11;

// Parses without exceptions: missing or malformed params give a discarded value, and that, like an
// array or a bare number, becomes an empty object. Callers can therefore look up keys without
// checking the shape first.
Json paramsOf(const Front2NAMessage& message) {
  const Json params = Json::parse(message.params.value_or(""), nullptr, false);
  return params.is_object() ? params : Json::object();
}

// A prefix match, so a page that carries something after the path, such as a query, still counts.
bool isSettingsPage(const std::string& page) {
  return page.rfind(SettingWindowEvents::kPage, 0) == 0;
}

// Eleven calm gradients, each of its own hue, as the default backgrounds.
void writeDefaultPictures(const QString& folder) {
  QDir().mkpath(folder);
  for (int n = 1; n <= kDefaultPictures; ++n) {
    const QString path = folder + QStringLiteral("/videoconf_setting_photo_%1.jpg").arg(n);
    // The pictures are asked for with each snapshot, so existing files are kept and a repeat call
    // costs only the existence checks.
    if (QFileInfo::exists(path)) continue;
    QImage image(320, 180, QImage::Format_RGB32);
    // Steps of 33 degrees keep the eleven hues apart: 33, 66 and so on to 330, then 363 wraps to
    // 3.
    const int hue = (n * 33) % 360;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        // Multiplying before the integer division keeps the gradient: lightness runs from 90 at
        // the top left to 90 + 498 * 100 / 500 = 189 at the bottom right.
        const int light = 90 + (x + y) * 100 / (image.width() + image.height());
        image.setPixelColor(x, y, QColor::fromHsl(hue, 120, light));
      }
    }
    // If the JPEG write fails, PNG data goes under the same .jpg name, so the paths stay the same.
    if (!image.save(path, "JPG")) image.save(path, "PNG");
  }
}

}  // namespace

int& SettingWindowEvents::scriptedTab() {
  static int tab = 0;
  return tab;
}

bool& SettingWindowEvents::scriptedLocateBeauty() {
  static bool locate = false;
  return locate;
}

bool SettingWindowEvents::supportsBeauty() {
  const char* given = std::getenv("VELACORD_SUPPORT_BEAUTY");
  return !(given && std::string(given) == "0");
}

// Although const, this touches the disk through the default pictures. Only the folder of default
// pictures is created; the user's own folder is merely named in the result.
Json SettingWindowEvents::snapshot(int tab, const std::string& lang) const {
  const bool en = lang == "en";
  const QString data = QString::fromStdString(host_.paths().data);
  const QString local = data + QStringLiteral("/ar_backgrounds");
  const QString own = data + QStringLiteral("/ar_user_backgrounds");
  writeDefaultPictures(local);
  Json sync{
      {"tab_kind_list", Json::array({0, 1, 2, 3})},
      {"cur_tab", tab},
      {"speaker", {{"device_name", builtInSpeakerName(lang)}, {"volume", 0.5}}},
      {"microphone",
       {{"device_name", builtInMicrophoneName(lang)}, {"volume", 0.75}, {"test_stage", 0}}},
      {"video", {{"device_id", "dev-camera-0"}, {"device_name", en ? "HD Camera" : "高清摄像头"}}},
      {"confId", "770001"},
      {"isVideoConf", true},
      {"isSupportBeauty", supportsBeauty()},
      {"isLive", false},
      {"arBgLocalPath", local.toStdString()},
      {"arBgUserPath", own.toStdString()}};
  // The key is left out, not sent as false, when no scenario asked for it.
  if (scriptedLocateBeauty()) sync["isLocateBeauty"] = true;
  return sync;
}

void SettingWindowEvents::speakerVolumeSet(double volume) const {
  sendChange(Json{{"speaker", {{"volume", volume}}}});
}

void SettingWindowEvents::sendChange(const Json& change) const {
  // Wraps the fixed change so that both overloads share one loop. Capturing by reference works
  // because the other overload calls the function before it returns.
  sendChange([&change](const std::string&) { return change; });
}

void SettingWindowEvents::sendChange(
    const std::function<Json(const std::string& lang)>& change) const {
  // The change is built anew for each matching window from that window's language; an id without a
  // link is skipped.
  for (EngineId id : host_.engines()) {
    const EngineLink* link = host_.engine(id);
    if (link && isSettingsPage(link->info().page))
      api_.toFrontMessage(
          id, NA2FrontMessage{"conf_setting_change_event", change(link->info().lang).dump()});
  }
}

SettingWindowEvents::SettingWindowEvents(DevHost& host, HostApiService& api, WindowEvents& windows)
    : host_(host), api_(api) {
  api.setEventHandler("openSettingPanel", [this](EngineId sender, const Front2NAMessage& message,
                                                 Completion done) {
    // Answered before any window work, so the caller's reply does not depend on how the opening
    // goes.
    done(channels::EncodableValue(), std::nullopt);
    const Json params = paramsOf(message);
    // A missing or non-integer type falls back to tab 0.
    const int tab = params.contains("setting_type") && params["setting_type"].is_number_integer()
                        ? params["setting_type"].get<int>()
                        : 0;
    for (EngineId id : host_.engines()) {
      const EngineLink* link = host_.engine(id);
      if (link && isSettingsPage(link->info().page)) {
        // This already reaches every settings window, hence the return at the first match; going
        // on would repeat the message.
        sendChange(Json{{"cur_tab", tab}});
        return;
      }
    }
    const EngineLink* link = host_.engine(sender);
    const EngineId opened = host_.openWindow(kPage, link ? link->info().lang : std::string("zh"));
    // The id exists only once openWindow returns, so the page-ready signal has to arrive after
    // this line to find the tab.
    pendingTabs_[opened] = tab;
  });
  api.setEventHandler("closeWindow",
                      [this](EngineId sender, const Front2NAMessage&, Completion done) {
                        done(channels::EncodableValue(), std::nullopt);
                        // The reply goes out first because this closes the very engine that asked.
                        host_.closeEngine(sender, QStringLiteral("settings closed"));
                      });
  api.setEventHandler("mirror", [](EngineId, const Front2NAMessage&, Completion done) {
    done(channels::EncodableValue(), std::nullopt);
  });
  api.setEventHandler("removeItemAtPath", [this](EngineId, const Front2NAMessage& message,
                                                 Completion done) {
    const Json params = paramsOf(message);
    const std::string path = params.value("path", "");
    // Only a file of the app's own data folder, whatever the path says.
    const QString file = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
    const QString root = QFileInfo(QString::fromStdString(host_.paths().data)).canonicalFilePath();
    // The added slash keeps out siblings that share the prefix: with root /tmp/data,
    // /tmp/data-old/x does not match. The isFile test rules out folders.
    const bool inside = !file.isEmpty() && !root.isEmpty() && file.startsWith(root + '/') &&
                        QFileInfo(file).isFile();
    if (!inside) {
      done({}, HostApiError{"bad_arguments", "no file of the app's data at that path", {}});
      return;
    }
    // A failed removal is reported as the value false, not as an error.
    done(channels::EncodableValue(QFile::remove(file)), std::nullopt);
  });
  api.setEventHandler("setAudioOutputDefaultDeviceId",
                      [this](EngineId, const Front2NAMessage&, Completion done) {
                        done(channels::EncodableValue(), std::nullopt);
                        // The device named in the request is not read; each window is told the
                        // built-in speaker's name in its own language.
                        sendChange([](const std::string& lang) {
                          return Json{{"speaker", {{"device_name", builtInSpeakerName(lang)}}}};
                        });
                      });
  api.setEventHandler("setAudioInputDefaultDeviceId",
                      [this](EngineId, const Front2NAMessage&, Completion done) {
                        done(channels::EncodableValue(), std::nullopt);
                        sendChange([](const std::string& lang) {
                          return Json{
                              {"microphone", {{"device_name", builtInMicrophoneName(lang)}}}};
                        });
                      });
  // This class is not a QObject, so context_ stands in as the receiver: the connection ends when
  // it is destroyed with this object.
  QObject::connect(
      &windows, &WindowEvents::pageReady, &context_, [this](qint64 engine, const QString& page) {
        if (!isSettingsPage(page.toStdString())) return;
        const auto pending = pendingTabs_.find(engine);
        const int tab = pending == pendingTabs_.end() ? scriptedTab() : pending->second;
        // A remembered tab serves one page-ready only; a later one from the same engine falls back
        // to the scripted tab.
        if (pending != pendingTabs_.end()) pendingTabs_.erase(pending);
        const EngineLink* link = host_.engine(engine);
        const Json sync = snapshot(tab, link ? link->info().lang : "zh");
        api_.toFrontMessage(engine, NA2FrontMessage{"conf_setting_sync_event", sync.dump()});
      });
}

void addSettingWindowScenarios(HostScenarios& scenarios) {
  // The order matters: an index here is also the tab number and the index into tabViews. Adding 9
  // to a name skips "settings-", so "settings-audio" gives "audio".
  const char* names[] = {"settings-audio", "settings-video", "settings-watermark",
                         "settings-beauty"};
  const char* tabViews[] = {"ConfSettingAudio", "ConfSettingVideo", "ConfSettingWatermark",
                            "ConfSettingBeauty"};
  for (int tab = 0; tab < 4; ++tab) {
    scenarios.add({names[tab],
                   std::string("settings window (--page /ConfSettingPage) at its ") +
                       (names[tab] + 9) + " tab",
                   [tab](ScenarioContext& c) {
                     // Set before the window is played, since the snapshot reads it at page-ready.
                     SettingWindowEvents::scriptedTab() = tab;
                     // The window at its own size, as the client opens it.
                     playSideWindow(c, SettingWindowEvents::kPage,
                                    *MultiWindowService::openingFrame(SettingWindowEvents::kPage, "zh"));
                   },
                   {{tabViews[tab]}, std::string("the settings' ") + (names[tab] + 9) + " tab"}});
  }
  scenarios.add({"settings-beauty-types",
                 "settings window (--page /ConfSettingPage) at its beauty tab, on the beauty "
                 "types",
                 [](ScenarioContext& c) {
                   // Tab 3 is the beauty tab, as in the list above.
                   SettingWindowEvents::scriptedTab() = 3;
                   SettingWindowEvents::scriptedLocateBeauty() = true;
                   playSideWindow(c, SettingWindowEvents::kPage,
                                    *MultiWindowService::openingFrame(SettingWindowEvents::kPage, "zh"));
                 },
                 {{"ConfSettingBeauty", "ArBeautyTypes"}, "the beauty tab on its beauty types"}});
}

}  // namespace devhost
