#pragma once
// The host's side of the casting window's "wireless_event" requests: it
// confirms the questions the window would show, names the casting server
// and the client's version, and takes every other command without answer.
// The commands of the host's own casting window go to the page through it.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/engine_id.h"

namespace devhost {

class HostApiService;

class WirelessWindowEvents {
 public:
  WirelessWindowEvents(HostApiService& api, std::string serverUrl, std::string clientVersion);
  ~WirelessWindowEvents();

  // The answer to every "show_alert": confirmed (1) unless set otherwise.
  void setConfirm(bool confirm) { confirm_ = confirm; }
  // Commands received so far, in order.
  const std::vector<std::string>& commands() const { return commands_; }
  // Sends the page the command `cmd` of the host's casting window, as its
  // user's action would, with `data` (JSON text; none when empty). The
  // page's answer is kept and heard on onAnswer.
  void sendToWindow(EngineId engine, const std::string& cmd, const std::string& data = {});
  // The page's answers to the host's commands, oldest first: the command and
  // the answer's text ("" for none).
  const std::vector<std::pair<std::string, std::string>>& answers() const { return answers_; }
  std::function<void(EngineId, const std::string& cmd, const std::string& answer)> onAnswer;
  // Hears every command: the page's after it is recorded and answered, the
  // host's as it is sent; `data` is its JSON text, "" without data.
  std::function<void(EngineId, bool fromHost, const std::string& cmd, const std::string& data)>
      onCommand;

 private:
  HostApiService& api_;
  std::string serverUrl_;
  std::string clientVersion_;
  bool confirm_ = true;
  std::vector<std::string> commands_;
  std::vector<std::pair<std::string, std::string>> answers_;
  // Answers that come after the end are dropped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace devhost
