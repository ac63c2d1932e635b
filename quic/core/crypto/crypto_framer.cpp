/*
 * Turns handshake messages into bytes and back. The form is a tag, an entry count, two filler
 * bytes, an index of tags with cumulative end offsets, then the values in index order. Incoming
 * bytes collect in buffer_, and ParsePending works through them as a state machine that can stop
 * before a part and resume on the next call; a finished message goes to the visitor, while an
 * error ends the framer's use. Writing runs over the message's map twice, for the index and for
 * the values, and puts padding at the same place in both.
 */
#include "quic/core/crypto/crypto_framer.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "quic/base/logging.h"
#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/quic_data_reader.h"
#include "quic/core/quic_data_writer.h"

namespace net {
namespace {

const size_t kQuicTagSize = sizeof(QuicTag);
const size_t kCryptoEndOffsetSize = sizeof(uint32_t);
const size_t kNumEntriesSize = sizeof(uint16_t);

// Keeps a copy of the message, because the framer clears its own right after the callback.
class OneShotVisitor : public CryptoFramerVisitorInterface {
 public:
  void OnError(CryptoFramer*) override { error_ = true; }
  void OnHandshakeMessage(const CryptoHandshakeMessage& message) override {
    out_ = std::make_unique<CryptoHandshakeMessage>(message);
  }
  bool error() const { return error_; }
  std::unique_ptr<CryptoHandshakeMessage> release() { return std::move(out_); }

 private:
  std::unique_ptr<CryptoHandshakeMessage> out_;
  bool error_ = false;
};

}  // namespace

CryptoFramer::CryptoFramer()
    : visitor_(nullptr),
      error_(QUIC_NO_ERROR),
      state_(STATE_READING_TAG),
      num_entries_(0),
      values_len_(0) {
  Clear();
}

CryptoFramer::~CryptoFramer() = default;

std::unique_ptr<CryptoHandshakeMessage> CryptoFramer::ParseMessage(base::StringPiece in,
                                                                   Perspective perspective) {
  OneShotVisitor visitor;
  CryptoFramer framer;
  framer.set_visitor(&visitor);
  // Leftover bytes fail the parse. A message cut short may leave none, as a lone tag is consumed
  // at once; then the visitor holds nothing and release() returns null.
  if (!framer.ProcessInput(in, perspective) || visitor.error() || framer.InputBytesRemaining()) {
    return nullptr;
  }
  return visitor.release();
}

bool CryptoFramer::ProcessInput(base::StringPiece input, Perspective perspective) {
  QUIC_DCHECK_EQ(QUIC_NO_ERROR, error_);
  if (error_ != QUIC_NO_ERROR) return false;
  error_ = Process(input, perspective);
  if (error_ != QUIC_NO_ERROR) {
    QUIC_DCHECK(!error_detail_.empty());
    if (visitor_) visitor_->OnError(this);
    return false;
  }
  return true;
}

// Returns a new object that the caller must delete, or null. The buffer length comes from
// message.size(), so that function has to agree with the layout written here.
QuicData* CryptoFramer::ConstructHandshakeMessage(const CryptoHandshakeMessage& message,
                                                  Perspective perspective) {
  size_t num_entries = message.tag_value_map().size();
  size_t pad_length = 0;
  bool need_pad_tag = false;
  bool need_pad_value = false;
  size_t len = message.size();
  if (len < message.minimum_size()) {
    need_pad_tag = true;
    need_pad_value = true;
    num_entries++;
    // The padding is an entry of its own, and its index slot counts towards the minimum. With size
    // 100 and minimum 200, 92 bytes of value and 8 of index give 200; with minimum 105 the value
    // is empty and the result is 108 bytes.
    size_t delta = message.minimum_size() - len;
    const size_t overhead = kQuicTagSize + kCryptoEndOffsetSize;
    pad_length = delta > overhead ? delta - overhead : 0;
    len += overhead + pad_length;
  }
  // Checked after the padding entry is counted, since ParsePending applies the same limit to the
  // count it reads.
  if (num_entries > kMaxEntries) return nullptr;

  std::unique_ptr<char[]> buffer(new char[len]);
  QuicDataWriter writer(len, buffer.get(), perspective, HOST_BYTE_ORDER);
  if (!writer.WriteTag(message.tag())) {
    QUIC_DCHECK(false) << "Failed to write message tag.";
    return nullptr;
  }
  if (!writer.WriteUInt16(static_cast<uint16_t>(num_entries))) {
    QUIC_DCHECK(false) << "Failed to write size.";
    return nullptr;
  }
  if (!writer.WriteUInt16(0)) {
    QUIC_DCHECK(false) << "Failed to write padding.";
    return nullptr;
  }

  uint32_t end_offset = 0;
  for (auto it = message.tag_value_map().begin(); it != message.tag_value_map().end(); ++it) {
    if (it->first == kPAD && need_pad_tag) {
      QUIC_DCHECK(false) << "Message needed padding but already contained a PAD tag";
      return nullptr;
    }
    // ParsePending accepts only ascending tags, so the padding entry goes in before the first
    // larger tag. This relies on the map iterating in ascending order.
    if (it->first > kPAD && need_pad_tag) {
      need_pad_tag = false;
      if (!WritePadTag(&writer, pad_length, &end_offset)) return nullptr;
    }
    if (!writer.WriteTag(it->first)) {
      QUIC_DCHECK(false) << "Failed to write tag.";
      return nullptr;
    }
    // Offsets are cumulative: values of 3, 0 and 7 bytes are written as 3, 3 and 10.
    end_offset += static_cast<uint32_t>(it->second.length());
    if (!writer.WriteUInt32(end_offset)) {
      QUIC_DCHECK(false) << "Failed to write end offset.";
      return nullptr;
    }
  }
  if (need_pad_tag) {
    if (!WritePadTag(&writer, pad_length, &end_offset)) return nullptr;
  }

  for (auto it = message.tag_value_map().begin(); it != message.tag_value_map().end(); ++it) {
    // The filler must sit where its index entry places it, or the later values would be read from
    // wrong offsets.
    if (it->first > kPAD && need_pad_value) {
      need_pad_value = false;
      if (!writer.WriteRepeatedByte('-', pad_length)) {
        QUIC_DCHECK(false) << "Failed to write padding.";
        return nullptr;
      }
    }
    if (!writer.WriteBytes(it->second.data(), it->second.length())) {
      QUIC_DCHECK(false) << "Failed to write value.";
      return nullptr;
    }
  }
  if (need_pad_value) {
    if (!writer.WriteRepeatedByte('-', pad_length)) {
      QUIC_DCHECK(false) << "Failed to write padding.";
      return nullptr;
    }
  }
  return new QuicData(buffer.release(), len, true);
}

// Leaves buffer_ alone, since it may hold the start of the next message; num_entries_ and
// values_len_ are set again before they are read.
void CryptoFramer::Clear() {
  message_.Clear();
  tags_and_lengths_.clear();
  error_ = QUIC_NO_ERROR;
  error_detail_ = "";
  state_ = STATE_READING_TAG;
}

QuicErrorCode CryptoFramer::Process(base::StringPiece input, Perspective perspective) {
  // A message is as long as its index says, so its bytes may be more than the machine holds.
  if (!buffer_.Append(input.data(), input.size())) {
    return OutOfMemory(buffer_.size() + input.size());
  }
  return ParsePending(perspective);
}

QuicErrorCode CryptoFramer::OutOfMemory(size_t bytes) {
  error_detail_ = "Out of memory for " + std::to_string(bytes) + " bytes of a handshake message";
  return QUIC_INTERNAL_ERROR;
}

QuicErrorCode CryptoFramer::ParsePending(Perspective perspective) {
  QuicDataReader reader(buffer_.data(), buffer_.size(), perspective, HOST_BYTE_ORDER);
  switch (state_) {
    case STATE_READING_TAG: {
      // A part is read only when all of it has arrived, so the reads go unchecked; on a break the
      // state stays, and the next call tries again with more bytes.
      if (reader.BytesRemaining() < kQuicTagSize) break;
      QuicTag message_tag;
      reader.ReadTag(&message_tag);
      message_.set_tag(message_tag);
      state_ = STATE_READING_NUM_ENTRIES;
    }
      [[fallthrough]];
    case STATE_READING_NUM_ENTRIES: {
      if (reader.BytesRemaining() < kNumEntriesSize + sizeof(uint16_t)) break;
      reader.ReadUInt16(&num_entries_);
      if (num_entries_ > kMaxEntries) {
        error_detail_ = std::to_string(num_entries_) + " entries";
        return QUIC_CRYPTO_TOO_MANY_ENTRIES;
      }
      uint16_t padding;
      reader.ReadUInt16(&padding);
      tags_and_lengths_.reserve(num_entries_);
      state_ = STATE_READING_TAGS_AND_LENGTHS;
      values_len_ = 0;
    }
      [[fallthrough]];
    case STATE_READING_TAGS_AND_LENGTHS: {
      if (reader.BytesRemaining() < num_entries_ * (kQuicTagSize + kCryptoEndOffsetSize)) break;
      uint32_t last_end_offset = 0;
      for (unsigned i = 0; i < num_entries_; ++i) {
        QuicTag tag;
        reader.ReadTag(&tag);
        if (i > 0 && tag <= tags_and_lengths_[i - 1].first) {
          if (tag == tags_and_lengths_[i - 1].first) {
            error_detail_ = "Duplicate tag:" + std::to_string(tag);
            return QUIC_CRYPTO_DUPLICATE_TAG;
          }
          error_detail_ = "Tag " + std::to_string(tag) + " out of order";
          return QUIC_CRYPTO_TAGS_OUT_OF_ORDER;
        }
        uint32_t end_offset;
        reader.ReadUInt32(&end_offset);
        // An equal offset is valid and means an empty value.
        if (end_offset < last_end_offset) {
          error_detail_ = "End offset: " + std::to_string(end_offset) + " vs " +
                          std::to_string(last_end_offset);
          return QUIC_CRYPTO_TAGS_OUT_OF_ORDER;
        }
        tags_and_lengths_.push_back(
            std::make_pair(tag, static_cast<size_t>(end_offset - last_end_offset)));
        last_end_offset = end_offset;
      }
      values_len_ = last_end_offset;
      state_ = STATE_READING_VALUES;
    }
      [[fallthrough]];
    case STATE_READING_VALUES: {
      if (reader.BytesRemaining() < values_len_) break;
      // SetStringPiece copies each value while buffer_ still holds the original, so memory can run
      // out here too.
      try {
        for (const auto& item : tags_and_lengths_) {
          base::StringPiece value;
          reader.ReadStringPiece(&value, item.second);
          message_.SetStringPiece(item.first, value);
        }
      } catch (const std::bad_alloc&) {
        return OutOfMemory(values_len_);
      }
      if (visitor_) visitor_->OnHandshakeMessage(message_);
      // Must follow the callback, which gets a reference to message_. Bytes after this message
      // stay buffered until the next ProcessInput.
      Clear();
      state_ = STATE_READING_TAG;
      break;
    }
  }
  // Only what was parsed leaves the buffer: while the values of a long message arrive, nothing
  // is read, so nothing is moved either.
  buffer_.Consume(buffer_.size() - reader.BytesRemaining());
  return QUIC_NO_ERROR;
}

CryptoFramer::PendingInput::~PendingInput() { std::free(data_); }

bool CryptoFramer::PendingInput::Append(const char* bytes, size_t n) {
  if (n == 0) return true;
  if (n > std::numeric_limits<size_t>::max() - size_) return false;
  const size_t needed = size_ + n;
  // With capacity 100, a need of 150 grows to 200, while a need of 400 is taken exactly, as
  // doubling would not reach it.
  if (needed > capacity_) {
    // Doubling keeps a long message's many small appends linear in its length.
    const size_t grown =
        capacity_ > needed / 2 && capacity_ <= std::numeric_limits<size_t>::max() / 2
            ? capacity_ * 2
            : needed;
    // A failed realloc leaves the old block valid, so data_ changes only after the null check.
    void* more = std::realloc(data_, grown);
    if (more == nullptr) return false;
    data_ = static_cast<char*>(more);
    capacity_ = grown;
  }
  std::memcpy(data_ + size_, bytes, n);
  size_ = needed;
  return true;
}

void CryptoFramer::PendingInput::Consume(size_t n) {
  // n must not exceed size_. The early return also covers an empty buffer, where data_ may be
  // null.
  if (n == 0) return;
  // A call parses at most the four parts of one message, so a byte moves a few times at most.
  std::memmove(data_, data_ + n, size_ - n);
  size_ -= n;
}

// Writes only the index entry; ConstructHandshakeMessage writes the filler later. Raising the
// shared total here makes the offsets of the following entries count the padding.
bool CryptoFramer::WritePadTag(QuicDataWriter* writer, size_t pad_length, uint32_t* end_offset) {
  if (!writer->WriteTag(kPAD)) {
    QUIC_DCHECK(false) << "Failed to write tag.";
    return false;
  }
  *end_offset += static_cast<uint32_t>(pad_length);
  if (!writer->WriteUInt32(*end_offset)) {
    QUIC_DCHECK(false) << "Failed to write end offset.";
    return false;
  }
  return true;
}

}  // namespace net
