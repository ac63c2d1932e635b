#pragma once
// The reject-reply window's requests as the dev host takes them: the reply
// to a declined call's caller ("declined_reply_send_message" {"text",
// "inviterUid"}), which the host would send as a message. Here it is noted in
// the log, kept and answered with success.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/host/kept_events.h"

namespace service {
class ScenarioWorld;
}

namespace devhost {

class HostApiService;
class HostScenarios;
struct ScenarioContext;
struct WindowFrame;

class CalledReplyEvents {
 public:
  static constexpr size_t kMaxKept = 64;
  static constexpr size_t kMaxParamsBytes = 4096;

  explicit CalledReplyEvents(HostApiService& api);

  // Oldest first.
  const std::vector<KeptEvent>& replies() const { return replies_; }

  // The route the host opens the reject-reply window with: route data that
  // names its caller only by "inviterUid", one of `world`'s people, gets the
  // caller's "inviterName" as the world names them in its language, as the
  // main engine would give it. Any other route is returned as it is.
  static std::string launchRoute(const std::string& page, const service::ScenarioWorld* world);

 private:
  std::vector<KeptEvent> replies_;
};

// The reject-reply window (--page "ConfCalledReplyWindow?data=…") at the size
// the main engine gives it, and after a quick reply was sent; the meeting-room
// attendee window (--page "ConfMemberList?data=…") where its manager puts it.
void addCalledReplyScenarios(HostScenarios& scenarios);

// Places the first window of `page` as its opener would and, with `tapView`,
// taps that view in it; the picture waits for both.
void playSideWindow(ScenarioContext& context, const char* page, WindowFrame placed,
                    std::string tapView = {});

}  // namespace devhost
