// Parses handshake messages from bytes, incrementally or in one shot, and
// serialises them with padding up to their minimum size.
#ifndef QUIC_CORE_CRYPTO_CRYPTO_FRAMER_H_
#define QUIC_CORE_CRYPTO_CRYPTO_FRAMER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "quic/base/string_piece.h"
#include "quic/core/crypto/crypto_handshake_message.h"
#include "quic/core/quic_error_codes.h"

namespace net {

class CryptoFramer;
class QuicDataWriter;

class CryptoFramerVisitorInterface {
 public:
  virtual ~CryptoFramerVisitorInterface() = default;
  virtual void OnError(CryptoFramer* framer) = 0;
  virtual void OnHandshakeMessage(const CryptoHandshakeMessage& message) = 0;
};

class CryptoFramer {
 public:
  CryptoFramer();
  virtual ~CryptoFramer();

  // The message, or null for a failure, no complete message or trailing bytes.
  static std::unique_ptr<CryptoHandshakeMessage> ParseMessage(base::StringPiece in,
                                                              Perspective perspective);
  static QuicData* ConstructHandshakeMessage(const CryptoHandshakeMessage& message,
                                             Perspective perspective);

  void set_visitor(CryptoFramerVisitorInterface* visitor) { visitor_ = visitor; }
  QuicErrorCode error() const { return error_; }
  const std::string& error_detail() const { return error_detail_; }
  // At most one message completes per call; the first error is final.
  bool ProcessInput(base::StringPiece input, Perspective perspective);
  size_t InputBytesRemaining() const { return buffer_.size(); }

 private:
  // Bytes received and not yet parsed. It grows through realloc, so that input the machine
  // cannot hold is a failed append rather than a thrown error.
  class PendingInput {
   public:
    PendingInput() = default;
    PendingInput(const PendingInput&) = delete;
    PendingInput& operator=(const PendingInput&) = delete;
    ~PendingInput();
    // False, leaving the bytes as they were, when there is no memory for `n` more.
    bool Append(const char* bytes, size_t n);
    // Drops the first `n` bytes.
    void Consume(size_t n);
    const char* data() const { return data_; }
    size_t size() const { return size_; }

   private:
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
  };

  enum CryptoFramerState {
    STATE_READING_TAG = 0,
    STATE_READING_NUM_ENTRIES = 1,
    STATE_READING_TAGS_AND_LENGTHS = 2,
    STATE_READING_VALUES = 3,
  };

  void Clear();
  QuicErrorCode Process(base::StringPiece input, Perspective perspective);
  // Parses what `buffer_` holds, from the current state on.
  QuicErrorCode ParsePending(Perspective perspective);
  // QUIC_INTERNAL_ERROR with a detail naming the bytes that did not fit.
  QuicErrorCode OutOfMemory(size_t bytes);
  static bool WritePadTag(QuicDataWriter* writer, size_t pad_length, uint32_t* end_offset);

  CryptoFramerVisitorInterface* visitor_;
  QuicErrorCode error_;
  PendingInput buffer_;
  CryptoFramerState state_;
  CryptoHandshakeMessage message_;
  std::string error_detail_;
  uint16_t num_entries_;
  std::vector<std::pair<QuicTag, size_t>> tags_and_lengths_;
  size_t values_len_;
};

}  // namespace net

#endif  // QUIC_CORE_CRYPTO_CRYPTO_FRAMER_H_
