#pragma once
// The cast-code server client: which box a room's cast code names and the
// search of the box directory, over libcurl. Requests are made one at a time
// on a queue of their own; every callback runs on the main queue.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/defaults/property_list.h"

namespace casting {

struct BKHttpClient {
  std::string baseUrl;  // ends with "/"
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds timeout{20000};
};

struct BKHttpError {
  int64_t code = 0;  // -1001 timed out, -1011 bad reply, -1004 other failures
  std::string text;
};

class BKHTTPSessionMgr {
 public:
  using ArrayBlock = std::function<void(const defaults::Value::Array&)>;
  using ReasonBlock = std::function<void(int64_t reason)>;
  using ErrorBlock = std::function<void(std::optional<BKHttpError>)>;

  static BKHTTPSessionMgr& manager();
  BKHTTPSessionMgr();
  ~BKHTTPSessionMgr();

  // Failure reasons: 1 unknown code (422), 2 not the expected reply, 3 timed
  // out, 4 any other failure.
  void getScreenBoxInfo(const std::string& code, ArrayBlock success, ReasonBlock failure);
  void queryScreenBoxInformation(const std::string& query, ArrayBlock success, ErrorBlock failure);

  // For the cast-code server at the preferences' server address, none without one.
  std::optional<BKHttpClient> newClient() const;
  BKHttpClient newClientWithUrl(const std::string& base) const;

  // Tests shorten it.
  std::chrono::milliseconds requestTimeout{20000};

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace casting
