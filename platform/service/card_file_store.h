#pragma once
// The workflow service's card endpoints for the dev host and the tests: the
// card file store (upload as a multipart form, download, preview address),
// the related search of cards and the click of a robot's quick button. Files stay in memory, within limits.
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/service/loopback_http_server.h"

namespace service {

class CardFileStore {
 public:
  static constexpr char kUploadPath[] = "/workflow/api/card/file/client/upload";
  static constexpr char kDownloadPath[] = "/workflow/api/card/file/client/download";
  static constexpr char kPreviewPath[] = "/workflow/api/card/file/client/preview";
  static constexpr char kSearchPath[] = "/flow-engine/api/gc/card-search";
  // The IM gateway's click of a robot's quick button.
  static constexpr char kRobotMenuClickPath[] = "/gecs/group/robotMenuClick";
  static constexpr size_t kMaxFiles = 256;
  static constexpr size_t kMaxStoredBytes = 64 * 1024 * 1024;

  // Serves the five paths on `server`, which outlives the store's use.
  explicit CardFileStore(LoopbackHttpServer& server);

  struct StoredFile {
    std::string name;
    std::string content;
  };
  const std::map<std::string, StoredFile>& files() const { return files_; }

  // Uploads of a file of this name (the form's "name", else the file part's
  // file name) stay unanswered until released, as a slow upload would.
  void holdUploadsOf(std::string fileName);
  // Answers the held uploads as if they had just come in; further ones of
  // those names are no longer held.
  void releaseHeldUploads();
  size_t heldUploads() const { return held_.size(); }

 private:
  void upload(std::shared_ptr<HttpExchange> ex);
  void store(const std::shared_ptr<HttpExchange>& ex);
  void download(std::shared_ptr<HttpExchange> ex);
  void preview(std::shared_ptr<HttpExchange> ex);
  void search(std::shared_ptr<HttpExchange> ex);
  void robotMenuClick(std::shared_ptr<HttpExchange> ex);

  LoopbackHttpServer& server_;
  std::map<std::string, StoredFile> files_;
  std::set<std::string> holdNames_;
  std::vector<std::shared_ptr<HttpExchange>> held_;
  size_t storedBytes_ = 0;
  int nextId_ = 1;
};

// The parts of a multipart/form-data body by name: each part's content and
// its file name (empty for a plain field). Empty for a body that does not
// follow the form.
struct FormPart {
  std::string content;
  std::string filename;
};
std::map<std::string, FormPart> parseMultipartForm(const std::string& contentType,
                                                   const std::string& body);

}  // namespace service
