/*
 * Turns named commands from meeting engines into window actions on the host. The constructor
 * registers one handler with the window events object, and that handler picks the action by the
 * command text; a text it does not know does nothing. Copying conference info and closing a window
 * depend on the type the sender registered with, so an engine has to be registered before those
 * commands work. The visibility flag is the only state kept here, and it changes through the show
 * and close commands.
 */
#include "platform/host/meeting_window_commands.h"

#include <QLoggingCategory>

#include "platform/host/dev_host.h"
#include "platform/host/window_events.h"

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace devhost {
namespace {

// Engine type codes the commands concern.
constexpr int64_t kMainMeetingType = 0;
constexpr int64_t kPrepareType = 4;
constexpr int64_t kCalledWindowType = 7;

}  // namespace

MeetingWindowCommands::MeetingWindowCommands(DevHost& host, WindowEvents& events)
    : host_(host), events_(events) {
  events_.setMeetingCommandHandler(
      [this](EngineId sender, const std::string& command, const channels::EncodableValue& params) {
        onCommand(sender, command, params);
      });
}

// The handler captures this object, so it is taken out before the object goes; the events object
// must still be alive here.
MeetingWindowCommands::~MeetingWindowCommands() { events_.setMeetingCommandHandler(nullptr); }

void MeetingWindowCommands::onCommand(EngineId sender, const std::string& command,
                                      const channels::EncodableValue& params) {
  if (command == "update_conference_info") {
    fanOut(sender, command, params);
  } else if (command == "on_new_conference_incoming") {
    const EngineLink* link = host_.engine(sender);
    // The new window takes the language of the engine that reported the call, or "zh" when the
    // host has no link for it.
    const EngineId called =
        host_.openWindow(kIncomingCallPage, link ? link->info().lang : std::string("zh"));
    emit incomingCallWindowOpened(called);
  } else if (command == "show_conf_main_page" || command == "close_conf_main_page") {
    const bool show = command == "show_conf_main_page";
    // Showing with no main meeting engine left starts one.
    if (show && !engineOfType(kMainMeetingType)) {
      host_.openWindow(kMainMeetingPage);
    }
    // The signal marks a change only: a second show in a row emits nothing, even if a window was
    // just opened above.
    if (mainPageVisible_ != show) {
      mainPageVisible_ = show;
      emit mainPageVisibilityChanged(show);
    }
  } else if (command == "prepare_engine_close_page") {
    closeOwnWindow(sender, kPrepareType, command);
  } else if (command == "called_engine_close_page") {
    closeOwnWindow(sender, kCalledWindowType, command);
  }
}

void MeetingWindowCommands::fanOut(EngineId sender, const std::string& command,
                                   const channels::EncodableValue& params) {
  // Only the main meeting engine holds the conference the others copy.
  auto senderType = events_.engineTypes().find(sender);
  if (senderType == events_.engineTypes().end() || senderType->second != kMainMeetingType) {
    qCWarning(lcHost) << "engine" << sender << "is not the main meeting engine; ignoring"
                      << command.c_str();
    return;
  }
  // The loop walks its own copy, so a delivery that adds or removes engines cannot disturb it.
  const auto targets = events_.engineTypes();
  for (const auto& [target, type] : targets) {
    if (target != sender) events_.deliverMeetingCommand(target, command, params);
  }
}

void MeetingWindowCommands::closeOwnWindow(EngineId sender, int64_t type,
                                           const std::string& command) {
  // A window closes itself only: another engine asks through the relay,
  // which the window then forwards here.
  auto registered = events_.engineTypes().find(sender);
  // An unregistered sender is refused like one of the wrong type: type 4 may close with
  // "prepare_engine_close_page" but not with "called_engine_close_page".
  if (registered == events_.engineTypes().end() || registered->second != type) {
    qCWarning(lcHost) << "engine" << sender << "sent" << command.c_str()
                      << "for a window it is not; ignored";
    return;
  }
  host_.closeEngine(sender, QString::fromStdString(command));
}

// A registration alone is not enough: the host must still have a link for the engine. Returns 0
// when there is none, which the caller reads as false.
EngineId MeetingWindowCommands::engineOfType(int64_t type) const {
  for (const auto& [engine, registered] : events_.engineTypes())
    if (registered == type && host_.engine(engine)) return engine;
  return 0;
}

}  // namespace devhost
