#include "platform/host/main_content_events.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "platform/host/host_api_service.h"

namespace devhost {

MainContentEvents::MainContentEvents(HostApiService& api) : api_(api) {
  for (const char* event : {"open_interview_space", "open_coding_pannel"}) {
    const std::string name = event;
    api.setEventHandler(name, [this, name](EngineId engine, const Front2NAMessage& m,
                                           HostApiService::Completion done) {
      std::string params = m.params.value_or("");
      if (params.size() > kMaxParamsBytes) {
        std::fprintf(stderr, "velacord-host: engine %lld %s too long (%zu bytes)\n",
                     static_cast<long long>(engine), name.c_str(), params.size());
        done({}, std::nullopt);
        return;
      }
      std::fprintf(stderr, "velacord-host: engine %lld %s %s\n", static_cast<long long>(engine),
                   name.c_str(), params.c_str());
      if (panelRequests_.size() == kMaxKept) panelRequests_.erase(panelRequests_.begin());
      panelRequests_.push_back({engine, name, std::move(params)});
      done({}, std::nullopt);
    });
  }
}

void MainContentEvents::announceAudioDevice(EngineId engine, bool input, const std::string& name) {
  QJsonObject params{{QStringLiteral("deviceName"), QString::fromStdString(name)}};
  NA2FrontMessage message;
  message.event = input ? "input_audio_device_change_event" : "output_audio_device_change_event";
  message.params = QJsonDocument(params).toJson(QJsonDocument::Compact).toStdString();
  api_.toFrontMessage(engine, message);
}

}  // namespace devhost
