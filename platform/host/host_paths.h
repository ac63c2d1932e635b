#pragma once
// The folders the host gives engines and keeps its own files in. With an
// explicit data folder (a setting, or VELACORD_DATA_DIR) everything lives
// under it, so a test run touches nothing of the user's; otherwise the XDG
// folders of the user.
#include <stdexcept>
#include <string>

namespace devhost {

class HostPathsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HostPaths {
  std::string data;  // the store file and the app's support files
  std::string cache;
  std::string temporary;
  std::string documents;
  std::string downloads;

  // Resolves and creates the folders (mode 0700); throws HostPathsError.
  static HostPaths resolve(const std::string& dataDirSetting = {});
  // The folder of a kind: "data", "cache", "temporary", "documents" or
  // "downloads"; empty for any other name.
  std::string byKind(const std::string& kind) const;
  std::string storeFile() const { return data + "/store.sqlite"; }
};

}  // namespace devhost
