// A handshake message: a message tag and a map from tags to byte strings.
#ifndef QUIC_CORE_CRYPTO_CRYPTO_HANDSHAKE_MESSAGE_H_
#define QUIC_CORE_CRYPTO_CRYPTO_HANDSHAKE_MESSAGE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quic/base/string_piece.h"
#include "quic/core/quic_error_codes.h"
#include "quic/core/quic_packets.h"
#include "quic/core/quic_tag.h"
#include "quic/core/quic_types.h"

namespace net {

using QuicTagValueMap = std::map<QuicTag, std::string>;

class CryptoHandshakeMessage {
 public:
  CryptoHandshakeMessage();
  CryptoHandshakeMessage(const CryptoHandshakeMessage& other);
  CryptoHandshakeMessage(CryptoHandshakeMessage&& other) noexcept;
  ~CryptoHandshakeMessage();
  CryptoHandshakeMessage& operator=(const CryptoHandshakeMessage& other);
  CryptoHandshakeMessage& operator=(CryptoHandshakeMessage&& other) noexcept;

  void Clear();
  // Built on first use and cached until MarkDirty, Clear or a new minimum size.
  const QuicData& GetSerialized(Perspective perspective) const;
  void MarkDirty();

  template <class T>
  void SetValue(QuicTag tag, const T& v) {
    values_[tag] = std::string(reinterpret_cast<const char*>(&v), sizeof(v));
  }
  template <class T>
  void SetVector(QuicTag tag, const std::vector<T>& v) {
    if (v.empty()) {
      values_[tag] = std::string();
    } else {
      values_[tag] = std::string(reinterpret_cast<const char*>(&v[0]), v.size() * sizeof(T));
    }
  }
  void SetStringPiece(QuicTag tag, base::StringPiece value);
  void Erase(QuicTag tag);

  QuicTag tag() const { return tag_; }
  void set_tag(QuicTag tag) { tag_ = tag; }
  const QuicTagValueMap& tag_value_map() const { return values_; }

  QuicErrorCode GetTaglist(QuicTag tag, QuicTagVector* out_tags) const;
  bool GetStringPiece(QuicTag tag, base::StringPiece* out) const;
  bool HasStringPiece(QuicTag tag) const;
  QuicErrorCode GetNthValue24(QuicTag tag, unsigned index, base::StringPiece* out) const;
  QuicErrorCode GetUint32(QuicTag tag, uint32_t* out) const;
  QuicErrorCode GetUint64(QuicTag tag, uint64_t* out) const;

  // 8 + 8 per entry + the value bytes, without padding.
  size_t size() const;
  void set_minimum_size(size_t min_bytes);
  size_t minimum_size() const { return minimum_size_; }
  std::string DebugString(Perspective perspective) const;

 private:
  QuicErrorCode GetPOD(QuicTag tag, void* out, size_t len) const;
  std::string DebugStringInternal(size_t indent, Perspective perspective) const;

  QuicTag tag_;
  QuicTagValueMap values_;
  size_t minimum_size_;
  mutable std::unique_ptr<QuicData> serialized_;
};

}  // namespace net

#endif  // QUIC_CORE_CRYPTO_CRYPTO_HANDSHAKE_MESSAGE_H_
