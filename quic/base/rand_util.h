// Random bytes from the system random device.
#ifndef QUIC_BASE_RAND_UTIL_H_
#define QUIC_BASE_RAND_UTIL_H_

#include <cstddef>
#include <cstdint>

namespace base {

// Fills the buffer completely; ends the process when the device cannot be
// opened or read, so no caller ever sees an unfilled buffer.
void RandBytes(void* output, size_t output_length);
uint64_t RandUint64();
int GetUrandomFD();
bool ReadFromFD(int fd, char* buffer, size_t bytes);

namespace internal {
// Opens the random device at `path` (retrying interrupted opens); a device that cannot be
// opened is reported and ends the process. GetUrandomFD opens "/dev/urandom" with it.
int OpenRandomDevice(const char* path);
}  // namespace internal

}  // namespace base

#endif  // QUIC_BASE_RAND_UTIL_H_
