// Error queue of the crypto facade. Failures of the facade's own checks and of
// OpenSSL go on the calling thread's OpenSSL error queue, so one drain reports both.
#ifndef QUIC_CRYPTO_SSL_ERROR_H_
#define QUIC_CRYPTO_SSL_ERROR_H_

#include <cstddef>
#include <string>
#include <vector>

namespace qssl {

// Size of the buffer the QUIC code formats one error into.
inline constexpr size_t kErrorStringBufferSize = 120;

// Removes and returns the oldest error code of this thread, 0 when none.
unsigned long ERR_get_error();

// Writes the text of an error code into buf (always terminated when len > 0).
void ERR_error_string_n(unsigned long error, char* buf, size_t len);

// Empties this thread's error queue.
void ERR_clear_error();

// Removes every queued error of this thread and returns their texts, oldest first.
std::vector<std::string> DrainErrors();

}  // namespace qssl

#endif  // QUIC_CRYPTO_SSL_ERROR_H_
