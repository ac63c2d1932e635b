// An object-storage test service with objects to fetch, and download settings that reach it.
#ifndef UPGRADECLIENT_TESTS_DOWNLOAD_FIXTURE_H_
#define UPGRADECLIENT_TESTS_DOWNLOAD_FIXTURE_H_

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "objstore/tests/obx_server_fixture.h"
#include "upgradeclient/task_manager.h"
#include "upgradeclient/tests/param_builder.h"

namespace upgrade_client {
namespace test {

// A body whose halves differ, so a resumed download that appends the wrong bytes shows.
inline std::string Body(size_t size, char seed) {
  std::string body(size, 0);
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>(seed + (i * 7) % 61);
  return body;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class DownloadService {
 public:
  DownloadService() : client_(obx_test::kAccessKey, obx_test::kSecretKey, server_.options()) {
    auto settings = std::make_shared<DownloadSettings>();
    settings->access_key_id = obx_test::kAccessKey;
    settings->secret_access_key = obx_test::kSecretKey;
    settings->endpoint_override = server_.endpoint();
    settings_ = settings;
  }
  // Stores the object and gives the URL a parameter set would carry for it.
  std::string Put(const std::string& key, const std::string& body) {
    if (client_.put_object("bkt", key, body) != 0) throw std::runtime_error("put failed");
    return "https://bkt.obx.example.com/" + key + "?sig=abc";
  }
  std::shared_ptr<DownloadSettings> Settings() const {
    return std::make_shared<DownloadSettings>(*settings_);
  }
  obx_test::ObxServer& server() { return server_; }
  // The GET requests the service saw, with their Range headers ("" for none).
  std::vector<std::string> Gets() {
    std::vector<std::string> gets;
    Json::Value stats = server_.control("stats");
    for (const auto& request : stats["requests"]) {
      if (request["method"].asString() != "GET") continue;
      gets.push_back(request["headers"].get("range", "").asString());
    }
    return gets;
  }

 private:
  obx_test::ObxServer server_;
  tarvo::obx::cppsdk::Client client_;
  std::shared_ptr<DownloadSettings> settings_;
};

}  // namespace test
}  // namespace upgrade_client

#endif  // UPGRADECLIENT_TESTS_DOWNLOAD_FIXTURE_H_
