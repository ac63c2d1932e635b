#include "platform/durable_file/durable_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>

namespace durable_file {
namespace {

bool writeAll(int fd, std::string_view content) {
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void syncFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The rename is done either way; a folder that cannot be synced only makes it less certain
  // to survive a power cut.
  ::fsync(fd);
  ::close(fd);
}

// Creates a new name for `path` that no other writer holds: the process id keeps processes
// apart and the counter threads; a name that is taken belongs to someone else (or to a dead
// process whose id came back) and is passed over, never removed.
int createNew(const std::string& path, std::string* temp) {
  static std::atomic<unsigned> counter{0};
  const std::string stem = path + ".new." + std::to_string(::getpid()) + ".";
  for (int tries = 0; tries < 100; ++tries) {
    *temp = stem + std::to_string(counter.fetch_add(1));
    const int fd =
        ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

ReplaceResult replace(const std::string& path, std::string_view content, int* lock_fd) {
  std::string temp;
  const int fd = createNew(path, &temp);
  if (fd < 0) return ReplaceResult::kOpenFailed;
  bool ok = lock_fd == nullptr || ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ok = ok && writeAll(fd, content);
  ok = ok && ::fsync(fd) == 0;
  if (lock_fd == nullptr) ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    if (lock_fd != nullptr) ::close(fd);
    ::unlink(temp.c_str());
    return ReplaceResult::kWriteFailed;
  }
  syncFolderOf(path);
  if (lock_fd != nullptr) *lock_fd = fd;
  return ReplaceResult::kDone;
}

bool remove(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return false;
  syncFolderOf(path);
  return true;
}

}  // namespace durable_file
