/*
 * Creates a uniquely named directory for sockets, verifies it and deletes it with its owner.
 * Length is checked before creation, so a parent that is too long leaves nothing on disk.
 */
#include "platform/hostlink/private_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace hostlink {
namespace {

// Room left for "/engine-<n>.sock" after the directory name.
constexpr size_t kNameRoom = 24;

// mkdtemp replaces the six X in place, so the length is already final: under /tmp, uid 1000 gives
// 25 characters, 49 with the name room.
std::string directoryTemplate(const std::string& parent) {
  return parent + "/velacord-" + std::to_string(getuid()) + "-XXXXXX";
}

std::string defaultParent() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime && directoryTemplate(runtime).size() + kNameRoom <= kMaxSocketPath)
    return runtime;
  return "/tmp";
}

}  // namespace

PrivateDirectory::PrivateDirectory(const std::string& parent) {
  std::string base = parent.empty() ? defaultParent() : parent;
  std::string templ = directoryTemplate(base);
  if (templ.size() + kNameRoom > kMaxSocketPath)
    throw PrivateDirectoryError("socket directory under '" + base + "' would be too long");
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  // mkdtemp creates the directory with mode 0700, owned by us, failing if the name exists.
  if (!mkdtemp(buf.data()))
    throw PrivateDirectoryError("cannot create socket directory in '" + base +
                                "': " + std::strerror(errno));
  path_ = buf.data();
  struct stat st {};
  // lstat does not follow a symbolic link, so a link in the directory's place fails the check.
  if (lstat(path_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & 077) != 0) {
    // The destructor does not run when the constructor throws, so the directory is removed here.
    rmdir(path_.c_str());
    throw PrivateDirectoryError("socket directory '" + path_ + "' is not private");
  }
}

PrivateDirectory::~PrivateDirectory() {
  std::error_code ec;
  // The error_code overload reports failure without throwing a filesystem error out of the
  // destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string PrivateDirectory::socketPath(const std::string& name) const {
  std::string p = path_ + "/" + name;
  if (p.size() > kMaxSocketPath) throw PrivateDirectoryError("socket path '" + p + "' is too long");
  return p;
}

}  // namespace hostlink
