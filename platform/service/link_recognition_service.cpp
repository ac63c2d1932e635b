/*
 * Answers a link recognition command with a card whose id is computed from the link alone, so no
 * table of cards is needed. The answer is built as a code and a body by a function that sends
 * nothing; the installed handler passes both to the service's reply.
 */
#include "platform/service/link_recognition_service.h"

#include <cstdio>

#include "platform/service/scenario_world.h"
#include "platform/service/scripted_service.h"

namespace service {

std::string linkCardId(const std::string& url) {
  // FNV-1a: stable across runs, so a link keeps its card.
  uint64_t hash = 1469598103934665603ULL;
  // The unsigned byte keeps characters above 127 from being sign-extended, and the product wraps
  // modulo 2^64 by the rules of unsigned arithmetic.
  for (unsigned char c : url) hash = (hash ^ c) * 1099511628211ULL;
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("link-") + text;
}

std::pair<int64_t, std::string> answerLinkRecognition(const TcpCommand& command) {
  if (command.body.find("<link_recognition_set") == std::string::npos) return {kLinkRecognitionError, {}};
  const auto links = world_text::elementsOf(command.body, "link");
  std::string url;
  // Links with an empty url are passed over: of url="" and url="b", the second gets the card.
  for (const auto& attributes : links) {
    for (const auto& [key, value] : attributes)
      if (key == "url") url = value;
    if (!url.empty()) break;
  }
  if (url.empty()) return {kLinkRecognitionError, {}};
  const std::string u = world_text::escapeAttribute(url);
  return {200, "<link_recognition_set><dynamic_card_set><dynamic_card url=\"" + u +
                   "\"><tags><tag name=\"card_id\" value=\"" + linkCardId(url) +
                   "\"/><tag name=\"source\" value=\"link\"/></tags></dynamic_card>"
                   "</dynamic_card_set></link_recognition_set>"};
}

void installLinkRecognition(ScriptedService& service) {
  service.on(kLinkRecognitionKey, [](const TcpCommand& command, ScriptedService& s) {
    auto [code, body] = answerLinkRecognition(command);
    s.reply(command, code, std::move(body));
  });
}

}  // namespace service
