/*
 * Plays the box's end of the control link. The constructor listens, then publishes the port and
 * key in the configuration; from there incoming messages drive the replies, which are sent only
 * once a name for the request has been set.
 */
#include "platform/host/cast_link_box_standin.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <stdexcept>

#include "app/casting/link/link_cipher.h"
#include "app/casting/link/testing/link_test_box.h"
#include "platform/service/dynamic_config.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;

// A key for this run only, from the system's random source: 16 letters and
// digits, an AES-128 key as the configuration's text holds it.
std::string freshKey() {
  // The 62 characters have indexes 0 to 61, so bounded(62) never picks the terminating null.
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string key;
  for (int i = 0; i < 16; ++i) key += kAlphabet[QRandomGenerator::system()->bounded(62)];
  return key;
}

// The members are copied in after method and action and would replace them; the timestamp is set
// last and wins.
Json boxMessage(const std::string& action, Json members = Json::object()) {
  Json message = {{"method", "uibc"}, {"action", action}};
  for (auto& [k, v] : members.items()) message[k] = v;
  message["timestamp"] = QDateTime::currentMSecsSinceEpoch();
  return message;
}

}  // namespace

CastLinkBoxStandin::CastLinkBoxStandin(const std::string& host, service::DynamicConfig& config) {
  const std::string key = freshKey();
  box_ = std::make_unique<LinkTestBox>(key, configuredLinkIv());
  // Port 0 lets the system choose, so the real port can be read only after listening succeeds.
  if (!box_->listen(host, 0)) throw std::runtime_error("the cast link box cannot listen on " + host);
  config.setValue(kPortKey, int64_t{box_->port()});
  config.setValue(kKeyKey, key);
  box_->onMessage = [this](const Json& message) { answer(message); };
}

// Defined here, where LinkTestBox is complete; the header only declares it.
CastLinkBoxStandin::~CastLinkBoxStandin() = default;

uint16_t CastLinkBoxStandin::port() const { return box_->port(); }

std::vector<std::string> CastLinkBoxStandin::actions() const { return box_->actions(); }

void CastLinkBoxStandin::askForRemoteInput(std::string name, Json event) {
  askName_ = std::move(name);
  firstEvent_ = std::move(event);
}

void CastLinkBoxStandin::answer(const Json& message) {
  const std::string action = message.value("action", "");
  if (onAction) onAction(action);
  if (askName_.empty()) return;
  if (action == "hello") {
    box_->send(boxMessage("ask_uibc", {{"name", askName_}}));
  } else if (action == "agree_uibc") {
    // The start goes out before the first input event.
    box_->send(boxMessage("start_uibc"));
    box_->send(boxMessage("generic_event", firstEvent_));
  }
}

}  // namespace devhost
