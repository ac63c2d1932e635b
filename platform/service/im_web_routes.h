#pragma once
// The messaging side's HTTP paths on the embedded web service: saving the
// order of a group's robot buttons ("/gecs/group/bubblesort"), answered with
// {"code", "msg"} in HTTP 200 (200 for a saved configuration, 400 for a body
// that does not read), and an app's card pushed into a chat
// ("/gecs/web-event-push"): HTTP 200 for a push naming its app and receiver,
// 400 otherwise.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/service/loopback_http_server.h"

namespace service {

class ImWebRoutes {
 public:
  static constexpr char kBubbleSortPath[] = "/gecs/group/bubblesort";
  static constexpr char kWebEventPushPath[] = "/gecs/web-event-push";
  static constexpr size_t kMaxBodyBytes = 64 * 1024;

  explicit ImWebRoutes(LoopbackHttpServer& server);
  // The configuration last saved for a group (empty when none).
  std::string savedMenus(int64_t groupId) const;
  // The cards pushed so far, as their bodies.
  const std::vector<std::string>& pushedCards() const { return pushed_; }

 private:
  void bubbleSort(std::shared_ptr<HttpExchange> ex);
  void webEventPush(std::shared_ptr<HttpExchange> ex);

  std::map<int64_t, std::string> saved_;
  std::vector<std::string> pushed_;
};

}  // namespace service
