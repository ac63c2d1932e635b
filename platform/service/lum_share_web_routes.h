#pragma once
// The knowledge base's endpoint of the embedded service that counts the
// access requests to a shared document: "/lumShare/broadcast/getChatRecordList"
// with the share's token answers {"code": 0, "data": {"total"}}. Counts are
// set per token; an unknown token has none.
#include <cstdint>
#include <map>
#include <string>

#include "platform/service/loopback_http_server.h"

namespace service {

class LumShareWebRoutes {
 public:
  static constexpr char kChatRecordListPath[] = "/lumShare/broadcast/getChatRecordList";

  explicit LumShareWebRoutes(LoopbackHttpServer& server);

  void setAccessRequests(const std::string& token, int64_t total) { totals_[token] = total; }

 private:
  std::map<std::string, int64_t> totals_;
};

}  // namespace service
