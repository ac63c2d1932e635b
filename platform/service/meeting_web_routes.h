#pragma once
// The meeting side's web endpoints of the embedded service: the meeting-room
// search, the AI-minutes screenshots and file upload, and the meeting-link
// share to chats. Each answers in the service's {"code", "data"} form.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/service/loopback_http_server.h"

namespace service {

class MeetingWebRoutes {
 public:
  static constexpr size_t kMaxScreenshots = 200;
  static constexpr char kSearchPath[] = "/search/meetings";
  static constexpr char kSharePath[] = "/workflow/api/meeting/summary/sharing";
  static constexpr char kMinutesBase[] = "/voip/ai-minutes/online";

  explicit MeetingWebRoutes(LoopbackHttpServer& server);

  // The chats each accepted share went to, oldest first.
  const std::vector<std::string>& shares() const { return shares_; }

 private:
  void search(std::shared_ptr<HttpExchange> ex);
  void share(std::shared_ptr<HttpExchange> ex);
  void upload(std::shared_ptr<HttpExchange> ex);
  void create(std::shared_ptr<HttpExchange> ex);
  void list(std::shared_ptr<HttpExchange> ex);
  void single(std::shared_ptr<HttpExchange> ex);

  std::vector<std::string> shares_;
  int64_t nextFile_ = 1;
  int64_t nextScreenshot_ = 1;
  // Screenshot number → its create body.
  std::map<int64_t, std::string> screenshots_;
};

}  // namespace service
