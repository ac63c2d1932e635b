#pragma once
// The client of the workflow service's card file store: uploads a local file,
// downloads a stored file to a free local name (cancellable), fetches a
// preview address, and the tables between file extensions, short file types
// and content types. Every request carries the card's interactivity token,
// the current user's staff user id and the heads the host gives for its
// address. Each transfer reports once through its callback.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/im/cards/card_content_items.h"

enum class DCFileTransferType { upload, download };

struct DCFileTransferResult {
  DCFileTransferType transferType = DCFileTransferType::upload;
  std::string fileName;
  int64_t requestId = 0;
  std::string fid;
  DCFileTransferStatus status = DCFileTransferStatus::notStarted;
  int64_t fileSize = 0;
  std::string localFilePath;
  // The type as 0 (upload) or 1 (download), the status as its code.
  nlohmann::ordered_json toJson() const;
  std::string toString() const;
};

// Stops a running download; made by the caller, one per transfer.
class DCCancelToken {
 public:
  void cancel();
  bool isCancelled() const { return cancelled_; }
  // Runs `abort` on cancel (at once when already cancelled); one at a time.
  void setAbort(std::function<void()> abort);

 private:
  bool cancelled_ = false;
  std::function<void()> abort_;
};

// The error is none when the service refused an upload by its "code".
using DCFileTransferCallback = std::function<void(const DCFileTransferResult& result,
                                                  const std::optional<std::string>& error)>;
using DCPreviewCallback = std::function<void(const std::optional<std::string>& previewUrl)>;

class DCCloudFileManager {
 public:
  // Base addresses of the file store by configuration environment
  // (VELACORD_CARD_FILE_PRE_URL, VELACORD_CARD_FILE_URL).
  struct Hosts {
    std::string preRelease;
    std::string production;
  };
  static Hosts& hosts();

  static constexpr int64_t kUploadSendTimeoutMs = 60000;
  // Free names tried for a download before it fails.
  static constexpr int kMaxNameTries = 1000;

  // Accept groups ("image", "audio", "video") replaced by their extensions.
  static std::string getAcceptType(const std::string& accept);
  // The content type of a short type; "application/octet-stream" when not listed.
  static std::string getDCFileContentType(const std::string& type);
  // The short type of a content type; none when not listed.
  static std::optional<std::string> reverseFileType(const std::string& contentType);
  // The short type of an extension (without dot, case as given); "OTHER" when not listed.
  static std::string fileTypeOfExtension(const std::string& extension);
  static bool isPreviewable(const std::string& extension);

  static QCoro::Task<std::string> dcCloudHost();
  static QCoro::Task<std::string> DCCloudUploadUrl();
  static QCoro::Task<std::string> dcCloudDownUrl();
  static QCoro::Task<std::string> DCCloudPreviewUrl();
  // The host's heads for the address, those with a text name and value.
  static QCoro::Task<std::map<std::string, std::string>> _getHeaders(std::string url);

  static QCoro::Task<void> dcUploadCloudFile(std::string name, int64_t size, std::string type,
                                             std::string token, std::string localPath,
                                             DCFileTransferCallback callback);
  static QCoro::Task<void> dcDownloadCloudFile(std::shared_ptr<DCCancelToken> cancelToken,
                                               std::string fileId, std::string localPath,
                                               std::string token, DCFileTransferCallback callback);
  static QCoro::Task<void> dcPreviewUrlFetch(std::string fileId, std::string fileName,
                                             int64_t fileSize, std::string token,
                                             DCPreviewCallback callback);

  // The path when nothing is there, else the first free stem(i).ext for
  // i = 0..999; none when all are taken, so a download never overwrites.
  static std::optional<std::string> checkFilePath(const std::string& path);
  static void deleteErrorFile(const std::string& path);
};
