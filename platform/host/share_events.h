#pragma once
// What the dev host does for the main meeting window's shares: it answers
// "get_screen_shot" with a fixed test picture (the host would capture the
// shared screen, board or document), and keeps the knowledge-share page
// actions and access-request prompts the window sends ("lumShareAction",
// "openAuthNoticeDetail"), noting each in its log.
#include <QByteArray>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/channels/encodable_value.h"
#include "platform/host/engine_id.h"

namespace devhost {

class WindowEvents;

class ShareEvents {
 public:
  // The commands kept; older ones are dropped.
  static constexpr size_t kMaxKept = 256;

  struct Command {
    EngineId engine;
    std::string command;
    channels::EncodableValue params;
  };

  explicit ShareEvents(WindowEvents& events);

  // The JPEG bytes "get_screen_shot" answers, Base64 encoded as "image".
  static QByteArray testPicture();
  // The capture types asked for, oldest first.
  const std::vector<std::string>& screenShotTypes() const { return kept_->screenShotTypes; }
  // The share commands, oldest first.
  const std::vector<Command>& commands() const { return kept_->commands; }

 private:
  // Shared with the handlers, which outlive this object inside WindowEvents.
  struct Kept {
    std::vector<std::string> screenShotTypes;
    std::vector<Command> commands;
  };
  std::shared_ptr<Kept> kept_ = std::make_shared<Kept>();
};

}  // namespace devhost
