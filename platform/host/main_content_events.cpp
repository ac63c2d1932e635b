/*
 * Gathers panel requests and audio-device notices into two bounded lists, and sends device changes
 * the other way as front messages. The constructor does all the subscribing; without a
 * WindowEvents no audio notice is heard and that list stays empty.
 */
#include "platform/host/main_content_events.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "platform/host/host_api_service.h"
#include "platform/host/window_events.h"

namespace devhost {

MainContentEvents::MainContentEvents(HostApiService& api, WindowEvents* windows) : api_(api) {
  if (windows) {
    // The observer holds only a weak pointer, so once this object is gone it still logs a notice
    // but stores nothing.
    windows->addMeetingCommandObserver(
        [weak = std::weak_ptr(audioDeviceExceptions_)](EngineId engine, const std::string& command,
                                                       const channels::EncodableValue& params) {
          if (command != "audio_device_exception") return;
          std::fprintf(stderr, "velacord-host: engine %lld audio_device_exception\n",
                       static_cast<long long>(engine));
          auto kept = weak.lock();
          if (!kept) return;
          // At 256 entries the oldest goes first, so after the 257th notice the list holds notices
          // 2 to 257.
          if (kept->size() == kMaxKept) kept->erase(kept->begin());
          kept->emplace_back(engine, params);
        });
  }
  keepEvents(api, {"open_interview_space", "open_coding_pannel"}, panelRequests_, kMaxKept,
             kMaxParamsBytes);
}

void MainContentEvents::announceAudioDevice(EngineId engine, bool input, const std::string& name) {
  QJsonObject params{{QStringLiteral("deviceName"), QString::fromStdString(name)}};
  NA2FrontMessage message;
  message.event = input ? "input_audio_device_change_event" : "output_audio_device_change_event";
  message.params = QJsonDocument(params).toJson(QJsonDocument::Compact).toStdString();
  api_.toFrontMessage(engine, message);
}

}  // namespace devhost
