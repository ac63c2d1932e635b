/*
 * Fills buffers with random bytes read from the system random device. RandBytes takes the shared
 * descriptor from GetUrandomFD, which opens the device on first use, and lets ReadFromFD loop
 * until the buffer is full. A failed open or an incomplete read ends in abort, so a return means
 * success.
 */
#include "quic/base/rand_util.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "quic/base/lazy_instance.h"
#include "quic/base/logging.h"

namespace base {
namespace {

// Holds a small lazy-instance state at first, later the address of g_urandom_fd_storage.
std::atomic<uintptr_t> g_urandom_fd_state{0};
int g_urandom_fd_storage = -1;

}  // namespace

namespace internal {

int OpenRandomDevice(const char* path) {
  int fd = -1;
  for (int attempt = 0; attempt < 101; ++attempt) {
    fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0 || errno != EINTR) break;
  }
  if (fd < 0) {
    // Saved first, because building the log message may itself change errno.
    const int error = errno;
    // Reported under the name of the descriptor it would have filled, the form readers of
    // these records know.
    logging::LogMessage(__FILE__, __LINE__, "fd_ >= 0").stream()
        << "Cannot open /dev/urandom: " << error;
    std::abort();
  }
  return fd;
}

}  // namespace internal

bool ReadFromFD(int fd, char* buffer, size_t bytes) {
  size_t total_read = 0;
  while (total_read < bytes) {
    ssize_t bytes_read = -1;
    // Only interrupted reads are retried here; a short read returns to the outer loop, which asks
    // for the rest.
    for (int attempt = 0; attempt < 101; ++attempt) {
      bytes_read = read(fd, buffer + total_read, bytes - total_read);
      if (bytes_read >= 0 || errno != EINTR) break;
    }
    // End of file counts as failure too, otherwise the outer loop would spin without progress.
    if (bytes_read <= 0) break;
    total_read += static_cast<size_t>(bytes_read);
  }
  return total_read == bytes;
}

int GetUrandomFD() {
  uintptr_t value = g_urandom_fd_state.load(std::memory_order_acquire);
  if (value > internal::kLazyInstanceStateCreating) return *reinterpret_cast<int*>(value);
  if (internal::NeedsLazyInstance(&g_urandom_fd_state)) {
    // The descriptor must be stored before its address is published, since other threads read it
    // through that address.
    g_urandom_fd_storage = internal::OpenRandomDevice("/dev/urandom");
    internal::CompleteLazyInstance(&g_urandom_fd_state,
                                   reinterpret_cast<uintptr_t>(&g_urandom_fd_storage));
  }
  return *reinterpret_cast<int*>(g_urandom_fd_state.load(std::memory_order_acquire));
}

void RandBytes(void* output, size_t output_length) {
  if (output_length == 0) return;
  const bool success = ReadFromFD(GetUrandomFD(), static_cast<char*>(output), output_length);
  if (!success) {
    QUIC_CHECK(success);
    // An unfilled buffer would hand predictable bytes to the handshake.
    std::abort();
  }
}

uint64_t RandUint64() {
  uint64_t number;
  RandBytes(&number, sizeof(number));
  return number;
}

}  // namespace base
