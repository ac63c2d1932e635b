#pragma once
// The service's side of "msg:link_recognition": each link of the request
// gets a card, named by the link, in a <dynamic_card url="…"> whose <tags>
// hold its "card_id" (the first link of a request; the client asks one at a
// time). A request without a link, or with a body that does not read, is
// answered with the code 99999 and no body.
#include <cstdint>
#include <string>
#include <utility>

#include "platform/service/tcp_message.h"

namespace service {

class ScriptedService;

inline constexpr char kLinkRecognitionKey[] = "msg:link_recognition";
inline constexpr int64_t kLinkRecognitionError = 99999;

// The card id of a link: "link-" and 16 hex digits of a digest of the link.
std::string linkCardId(const std::string& url);
// The code and body answering `command`.
std::pair<int64_t, std::string> answerLinkRecognition(const TcpCommand& command);
void installLinkRecognition(ScriptedService& service);

}  // namespace service
