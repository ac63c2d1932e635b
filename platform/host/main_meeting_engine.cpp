/*
 * Queues meeting commands and passes them to the main meeting engine in the order they came.
 * deliver() queues a command, then either flushes at once or sees that an engine is starting. In
 * the second case a later pageReady brings the flush, while engineGone for the starting engine
 * empties the queue.
 */
#include "platform/host/main_meeting_engine.h"

#include <QLoggingCategory>

#include "platform/host/dev_host.h"
#include "platform/host/meeting_window_commands.h"
#include "platform/host/window_events.h"

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace devhost {
namespace {

constexpr int64_t kMainMeetingType = 0;

}  // namespace

const channels::EncodableValue* entryOf(const channels::EncodableValue& value, const char* key) {
  const auto* map = value.getIf<channels::EncodableMap>();
  return map ? map->find(channels::EncodableValue(key)) : nullptr;
}

MainMeetingEngine::MainMeetingEngine(DevHost& host, WindowEvents& windows)
    : host_(host), windows_(windows) {
  // The engine registers its type before its first frame, so it can take
  // commands once its page is ready.
  connect(&windows_, &WindowEvents::pageReady, this, [this](qint64) { flush(); });
  connect(&host_, &DevHost::engineGone, this, [this](qint64 engine) {
    if (engine != starting_) return;
    starting_ = 0;
    if (!waiting_.empty())
      qCWarning(lcHost) << "the main meeting engine" << engine << "ended before it took"
                        << waiting_.size() << "meeting commands; dropped";
    waiting_.clear();
  });
}

EngineId MainMeetingEngine::running() const {
  // A type entry alone is not enough: the host must still have that engine, or the entry is passed
  // over.
  for (const auto& [engine, type] : windows_.engineTypes())
    if (type == kMainMeetingType && host_.engine(engine)) return engine;
  return 0;
}

void MainMeetingEngine::deliver(const std::string& command, channels::EncodableValue params,
                                const std::string& lang) {
  if (waiting_.size() >= kMaxWaiting) {
    qCWarning(lcHost) << "the main meeting engine is still starting; dropped" << command.c_str();
    return;
  }
  waiting_.emplace_back(command, std::move(params));
  // Flushing the whole queue keeps this command behind any that were already waiting.
  if (running()) return flush();
  // While a started engine is still known to the host, further commands just wait, so quick calls
  // do not open a second window.
  if (!starting_ || !host_.engine(starting_)) starting_ = host_.openWindow(kMainMeetingPage, lang);
}

void MainMeetingEngine::flush() {
  const EngineId main = running();
  if (!main) return;
  starting_ = 0;
  // Taken out before the loop because a slot on delivered may call deliver() again, and appending
  // to waiting_ would invalidate the iteration.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& [command, params] : waiting) {
    qCInfo(lcHost) << "meeting command" << command.c_str() << "to the main meeting engine" << main;
    windows_.deliverMeetingCommand(main, command, params);
    emit delivered(main, QString::fromStdString(command));
  }
}

}  // namespace devhost
