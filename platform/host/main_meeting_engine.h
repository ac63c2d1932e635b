#pragma once
// The main meeting engine as the host reaches it for the prepare and
// incoming-call windows: the user's start, join or accept is handed to it as
// the meeting command it takes. When no main engine runs yet the host starts
// one and the commands wait until it has registered.
#include <QObject>
#include <QString>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/channels/encodable_value.h"
#include "platform/host/engine_id.h"

namespace devhost {

class DevHost;
class WindowEvents;

class MainMeetingEngine : public QObject {
  Q_OBJECT

 public:
  // Commands beyond these, while the engine starts, are dropped with a warning.
  static constexpr size_t kMaxWaiting = 16;

  MainMeetingEngine(DevHost& host, WindowEvents& windows);

  // Hands `command` to the main meeting engine, starting one in `lang` when
  // none runs.
  void deliver(const std::string& command, channels::EncodableValue params,
               const std::string& lang);
  // The registered main meeting engine; 0 for none.
  EngineId running() const;

 signals:
  void delivered(qint64 engine, const QString& command);

 private:
  void flush();

  DevHost& host_;
  WindowEvents& windows_;
  EngineId starting_ = 0;
  std::vector<std::pair<std::string, channels::EncodableValue>> waiting_;
};

// The value of `key` in a codec map; null when `value` is no map or lacks it.
const channels::EncodableValue* entryOf(const channels::EncodableValue& value, const char* key);

}  // namespace devhost
