#pragma once
// A directory only the current user can enter (mode 0700), for the sockets
// between the host and its engines. Removed with everything in it when the
// owner goes away.
#include <stdexcept>
#include <string>

namespace hostlink {

// Socket paths must fit sun_path with room for the file name.
inline constexpr size_t kMaxSocketPath = 99;

class PrivateDirectoryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PrivateDirectory {
 public:
  // Creates a fresh directory under `parent` (empty: $XDG_RUNTIME_DIR when it
  // is set and short enough, else /tmp). Throws PrivateDirectoryError.
  explicit PrivateDirectory(const std::string& parent = {});
  ~PrivateDirectory();
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside; throws when it would not fit a socket address.
  std::string socketPath(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace hostlink
