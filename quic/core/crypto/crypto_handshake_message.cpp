/*
 * Stores a handshake message as a tag and a map from tags to raw byte strings, with typed readers
 * on top and a text dump for debugging. CryptoFramer builds the serialised form on first demand,
 * and serialized_ keeps it. Changing the minimum size, assigning or clearing drops it, but
 * SetStringPiece and Erase do not, so after edits that follow GetSerialized a caller needs
 * MarkDirty to get a fresh form. Readers that return an error code tell a missing entry from a
 * malformed one.
 */
#include "quic/core/crypto/crypto_handshake_message.h"

#include <cstring>

#include "quic/base/string_printf.h"
#include "quic/core/crypto/crypto_framer.h"
#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/crypto/handshake_failure_reason.h"
#include "quic/core/quic_utils.h"
#include "quic/net/quic_socket_address_coder.h"
#include "quic/net/quic_text_utils.h"

namespace net {

CryptoHandshakeMessage::CryptoHandshakeMessage() : tag_(0), minimum_size_(0) {}

// The cached form is left out, so the copy builds its own when asked.
CryptoHandshakeMessage::CryptoHandshakeMessage(const CryptoHandshakeMessage& other)
    : tag_(other.tag_), values_(other.values_), minimum_size_(other.minimum_size_) {}

CryptoHandshakeMessage::CryptoHandshakeMessage(CryptoHandshakeMessage&& other) noexcept = default;

CryptoHandshakeMessage::~CryptoHandshakeMessage() = default;

CryptoHandshakeMessage& CryptoHandshakeMessage::operator=(const CryptoHandshakeMessage& other) {
  tag_ = other.tag_;
  values_ = other.values_;
  serialized_.reset();
  minimum_size_ = other.minimum_size_;
  return *this;
}

CryptoHandshakeMessage& CryptoHandshakeMessage::operator=(CryptoHandshakeMessage&& other) noexcept =
    default;

void CryptoHandshakeMessage::Clear() {
  tag_ = 0;
  values_.clear();
  minimum_size_ = 0;
  serialized_.reset();
}

// The reference lives only as long as the cached object, which MarkDirty, Clear, assignment or a
// changed minimum size replaces. A failure is cached as well, so the empty form stays until one of
// these. perspective matters only when the form is built.
const QuicData& CryptoHandshakeMessage::GetSerialized(Perspective perspective) const {
  if (!serialized_) {
    serialized_.reset(CryptoFramer::ConstructHandshakeMessage(*this, perspective));
    // A message that cannot be serialised has an empty form.
    if (!serialized_) serialized_ = std::make_unique<QuicData>(nullptr, 0);
  }
  return *serialized_;
}

void CryptoHandshakeMessage::MarkDirty() { serialized_.reset(); }

void CryptoHandshakeMessage::SetStringPiece(QuicTag tag, base::StringPiece value) {
  values_[tag] = value.as_string();
}

void CryptoHandshakeMessage::Erase(QuicTag tag) { values_.erase(tag); }

// out_tags is emptied even on failure. An empty value is a valid list of no tags, while 10 bytes
// are refused because they are not a multiple of four.
QuicErrorCode CryptoHandshakeMessage::GetTaglist(QuicTag tag, QuicTagVector* out_tags) const {
  auto it = values_.find(tag);
  QuicErrorCode ret = QUIC_NO_ERROR;
  if (it == values_.end()) {
    ret = QUIC_CRYPTO_MESSAGE_PARAMETER_NOT_FOUND;
  } else if (it->second.size() % sizeof(QuicTag) != 0) {
    ret = QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER;
  }
  out_tags->clear();
  if (ret != QUIC_NO_ERROR) return ret;
  size_t num_tags = it->second.size() / sizeof(QuicTag);
  out_tags->reserve(num_tags);
  for (size_t i = 0; i < num_tags; ++i) {
    QuicTag t;
    // Copied bytewise, because string data need not be aligned for a QuicTag.
    std::memcpy(&t, it->second.data() + i * sizeof(t), sizeof(t));
    out_tags->push_back(t);
  }
  return ret;
}

// out points into the stored string, so it is valid only until the entry is changed or erased or
// the message goes away. It is left untouched when the tag is missing.
bool CryptoHandshakeMessage::GetStringPiece(QuicTag tag, base::StringPiece* out) const {
  auto it = values_.find(tag);
  if (it == values_.end()) return false;
  *out = it->second;
  return true;
}

bool CryptoHandshakeMessage::HasStringPiece(QuicTag tag) const {
  return values_.find(tag) != values_.end();
}

// The value is a run of items, each after its 3-byte little-endian length, so finding one means
// walking over those before it. For 02 00 00 a b 01 00 00 c, index 1 gives c and index 2 gives
// QUIC_CRYPTO_MESSAGE_INDEX_NOT_FOUND. Items after the requested one are not checked.
QuicErrorCode CryptoHandshakeMessage::GetNthValue24(QuicTag tag, unsigned index,
                                                    base::StringPiece* out) const {
  base::StringPiece value;
  if (!GetStringPiece(tag, &value)) return QUIC_CRYPTO_MESSAGE_PARAMETER_NOT_FOUND;
  for (unsigned i = 0;; i++) {
    if (value.empty()) return QUIC_CRYPTO_MESSAGE_INDEX_NOT_FOUND;
    if (value.size() < 3) return QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER;
    const unsigned char* data = reinterpret_cast<const unsigned char*>(value.data());
    size_t size = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8 |
                  static_cast<size_t>(data[2]) << 16;
    value.remove_prefix(3);
    if (value.size() < size) return QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER;
    if (i == index) {
      *out = base::StringPiece(value.data(), size);
      return QUIC_NO_ERROR;
    }
    value.remove_prefix(size);
  }
}

QuicErrorCode CryptoHandshakeMessage::GetUint32(QuicTag tag, uint32_t* out) const {
  return GetPOD(tag, out, sizeof(uint32_t));
}

QuicErrorCode CryptoHandshakeMessage::GetUint64(QuicTag tag, uint64_t* out) const {
  return GetPOD(tag, out, sizeof(uint64_t));
}

// ConstructHandshakeMessage allocates by this, so it must match what is written there: 8 bytes of
// header, 8 per entry and the values. Two values of 3 and 5 bytes make 8 + 16 + 8 = 32. Padding is
// added by the writer.
size_t CryptoHandshakeMessage::size() const {
  size_t ret = sizeof(QuicTag) + sizeof(uint16_t) + sizeof(uint16_t);
  ret += (sizeof(QuicTag) + sizeof(uint32_t)) * values_.size();
  for (const auto& kv : values_) ret += kv.second.size();
  return ret;
}

void CryptoHandshakeMessage::set_minimum_size(size_t min_bytes) {
  if (min_bytes == minimum_size_) return;
  serialized_.reset();
  minimum_size_ = min_bytes;
}

std::string CryptoHandshakeMessage::DebugString(Perspective perspective) const {
  return DebugStringInternal(0, perspective);
}

// The stored size must equal len exactly; a shorter value is not widened. On failure out is
// zeroed, so the caller reads 0 rather than an uninitialised number.
QuicErrorCode CryptoHandshakeMessage::GetPOD(QuicTag tag, void* out, size_t len) const {
  auto it = values_.find(tag);
  QuicErrorCode ret = QUIC_NO_ERROR;
  if (it == values_.end()) {
    ret = QUIC_CRYPTO_MESSAGE_PARAMETER_NOT_FOUND;
  } else if (it->second.size() != len) {
    ret = QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER;
  }
  if (ret != QUIC_NO_ERROR) {
    std::memset(out, 0, len);
    return ret;
  }
  std::memcpy(out, it->second.data(), len);
  return ret;
}

std::string CryptoHandshakeMessage::DebugStringInternal(size_t indent,
                                                        Perspective perspective) const {
  std::string ret = std::string(2 * indent, ' ') + QuicTagToString(tag_) + "<\n";
  ++indent;
  for (const auto& it : values_) {
    ret += std::string(2 * indent, ' ') + QuicTagToString(it.first) + ": ";
    // Stays false when the tag has no readable form or the value does not fit it, and the bytes
    // are then shown in hex.
    bool done = false;
    switch (it.first) {
      case kICSL:
      case kCFCW:
      case kSFCW:
      case kIRTT:
      case kMSPC:
      case kSWND:
      case kMIDS:
      case kSCLS:
      case kTCID:
      case kSRBF:
        if (it.second.size() == 4) {
          uint32_t value;
          std::memcpy(&value, it.second.data(), sizeof(value));
          ret += std::to_string(value);
          done = true;
        }
        break;
      case kRCID:
        if (it.second.size() == 8) {
          uint64_t value;
          std::memcpy(&value, it.second.data(), sizeof(value));
          // A big-endian id is swapped before printing, which gives the right number on a
          // little-endian host.
          if (QuicUtils::IsConnectionIdWireFormatBigEndian(perspective))
            value = __builtin_bswap64(value);
          ret += std::to_string(value);
          done = true;
        }
        break;
      case kKEXS:
      case kAEAD:
      case kCOPT:
      case kPDMD:
      case kVER:
      case kTBKP:
        // An empty value passes this test and prints nothing after the colon.
        if (it.second.size() % sizeof(QuicTag) == 0) {
          for (size_t j = 0; j < it.second.size(); j += sizeof(QuicTag)) {
            QuicTag tag;
            std::memcpy(&tag, it.second.data() + j, sizeof(tag));
            if (j > 0) ret += ",";
            ret += "'" + QuicTagToString(tag) + "'";
          }
          done = true;
        }
        break;
      case kRREJ:
        if (it.second.size() % sizeof(uint32_t) == 0) {
          for (size_t j = 0; j < it.second.size(); j += sizeof(uint32_t)) {
            uint32_t value;
            std::memcpy(&value, it.second.data() + j, sizeof(value));
            if (j > 0) ret += ",";
            ret += HandshakeFailureReasonToString(value);
          }
          done = true;
        }
        break;
      case kCADR:
        if (!it.second.empty()) {
          QuicSocketAddressCoder decoder;
          if (decoder.Decode(it.second.data(), it.second.size())) {
            ret += QuicSocketAddress(decoder.ip(), decoder.port()).ToString();
            done = true;
          }
        }
        break;
      case kSCFG:
        if (!it.second.empty()) {
          // The recursion ends because a nested message is at least 16 bytes shorter than the one
          // holding it: 8 of header and 8 of index entry.
          std::unique_ptr<CryptoHandshakeMessage> msg(
              CryptoFramer::ParseMessage(it.second, perspective));
          if (msg) {
            ret += "\n";
            // indent was already raised once, so a message nested in the outermost one starts at
            // four spaces and its entries at six.
            ret += msg->DebugStringInternal(indent + 1, perspective);
            done = true;
          }
        }
        break;
      case kPAD:
        ret += base::StringPrintf("(%d bytes of padding)", static_cast<int>(it.second.size()));
        done = true;
        break;
      case kSNI:
      case kUAID:
      case kQURI:
        ret += "\"" + it.second + "\"";
        done = true;
        break;
    }
    if (!done) ret += "0x" + QuicTextUtils::HexEncode(it.second);
    ret += "\n";
  }
  --indent;
  ret += std::string(2 * indent, ' ') + ">";
  return ret;
}

}  // namespace net
