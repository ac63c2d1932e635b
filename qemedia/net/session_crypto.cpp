/*
 * Builds and reads the four handshake messages and decodes data messages afterwards. The calls
 * depend on each other through Impl: readServerHello() recovers the server's session key with a
 * built-in key, buildClientKey() encrypts this side's public key with it, and readServerKey()
 * decrypts the AES key that decodeData() then uses. Malformed input gives false, an empty value or
 * nullopt rather than an exception. The rsa namespace wraps the OpenSSL calls that these steps
 * share.
 */
#include "qemedia/net/session_crypto.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <zlib.h>

#include <cstring>
#include <fstream>

#include "platform/base64/base64.h"
#include "qemedia/core/share_log.h"
#include "qemedia/proto/byte_order.h"

namespace qemedia::net {

using bytes::le32;
using bytes::putLe32;

namespace rsa {
struct Key {
  EVP_PKEY* pkey = nullptr;
};

void KeyDeleter::operator()(Key* key) const {
  if (key) EVP_PKEY_free(key->pkey);
  delete key;
}

namespace {
// Takes ownership of pkey. A null from OpenSSL passes through as a null KeyPtr, so callers test
// one pointer.
KeyPtr wrap(EVP_PKEY* pkey) {
  if (!pkey) return nullptr;
  KeyPtr key(new Key);
  key->pkey = pkey;
  return key;
}

struct CtxDeleter {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_PKEY_CTX, CtxDeleter>;

// sign and recover are the private-key encrypt and public-key decrypt: with no digest set, the
// bytes go in and come out as they are.
enum class Op { encrypt, decrypt, sign, recover };

// Nothing on failure; a block may open to no bytes at all.
std::optional<Bytes> run(const Key& key, Op op, std::span<const uint8_t> in) {
  Ctx ctx(EVP_PKEY_CTX_new(key.pkey, nullptr));
  if (!ctx) return std::nullopt;
  int ok = 0;
  switch (op) {
    case Op::encrypt:
      ok = EVP_PKEY_encrypt_init(ctx.get());
      break;
    case Op::decrypt:
      ok = EVP_PKEY_decrypt_init(ctx.get());
      break;
    case Op::sign:
      ok = EVP_PKEY_sign_init(ctx.get());
      break;
    case Op::recover:
      ok = EVP_PKEY_verify_recover_init(ctx.get());
      break;
  }
  // The padding belongs to the initialised operation, so it can only be set after the init call.
  // It takes at least 11 bytes, which leaves 117 for data in a 128-byte block.
  if (ok <= 0 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
    return std::nullopt;
  // The key size is the most one operation can write. The call then sets the real length, and the
  // resize below trims to it: a 128-byte block may open to 100 bytes.
  size_t outLength = static_cast<size_t>(EVP_PKEY_get_size(key.pkey));
  Bytes out(outLength);
  switch (op) {
    case Op::encrypt:
      ok = EVP_PKEY_encrypt(ctx.get(), out.data(), &outLength, in.data(), in.size());
      break;
    case Op::decrypt:
      ok = EVP_PKEY_decrypt(ctx.get(), out.data(), &outLength, in.data(), in.size());
      break;
    case Op::sign:
      ok = EVP_PKEY_sign(ctx.get(), out.data(), &outLength, in.data(), in.size());
      break;
    case Op::recover:
      ok = EVP_PKEY_verify_recover(ctx.get(), out.data(), &outLength, in.data(), in.size());
      break;
  }
  if (ok <= 0) return std::nullopt;
  out.resize(outLength);
  return out;
}
}  // namespace

KeyPtr generate(int bits) { return wrap(EVP_RSA_gen(static_cast<unsigned>(bits))); }

KeyPtr fromPublicDer(std::span<const uint8_t> der) {
  if (der.empty()) return nullptr;
  // d2i_PublicKey() advances the pointer it is given, so it gets a separate one. It expects the
  // bare RSA key structure that publicDer() writes.
  const unsigned char* p = der.data();
  EVP_PKEY* pkey = d2i_PublicKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(der.size()));
  return wrap(pkey);
}

Bytes publicDer(const Key& key) {
  unsigned char* out = nullptr;
  // With a null out pointer OpenSSL allocates the buffer itself, hence the copy and the
  // OPENSSL_free() below.
  const int n = i2d_PublicKey(key.pkey, &out);
  if (n <= 0) return {};
  Bytes der(out, out + n);
  OPENSSL_free(out);
  return der;
}

int sizeBytes(const Key& key) { return EVP_PKEY_get_size(key.pkey); }

Bytes publicEncrypt(const Key& key, std::span<const uint8_t> data) {
  return run(key, Op::encrypt, data).value_or(Bytes());
}
std::optional<Bytes> privateDecrypt(const Key& key, std::span<const uint8_t> block) {
  return run(key, Op::decrypt, block);
}
Bytes privateEncrypt(const Key& key, std::span<const uint8_t> data) {
  return run(key, Op::sign, data).value_or(Bytes());
}
std::optional<Bytes> publicDecrypt(const Key& key, std::span<const uint8_t> block) {
  return run(key, Op::recover, block);
}
}  // namespace rsa

namespace {

constexpr size_t kMaxSessionKeyDer = 4096;
constexpr size_t kMaxAesKey = 1024;
constexpr size_t kOwnBlock = 128;  // the plug-in's 1024-bit key
constexpr size_t kFirstKeyPiece = 100;

// The header of a whole handshake message of `kind`, and its payload.
std::optional<std::span<const uint8_t>> handshakePayload(std::span<const uint8_t> message,
                                                         uint32_t kind) {
  if (message.size() < kTransportHeaderSize) return std::nullopt;
  const TransportHeader h = TransportHeader::read(message.data());
  if (h.version != kTransportVersion || h.magic != kTransportMagic || h.kind() != kind)
    return std::nullopt;
  // Subtracting is possible because the size was checked above. Bytes beyond the announced length
  // are left out of the payload.
  if (message.size() - kTransportHeaderSize < h.wireLength) return std::nullopt;
  return message.subspan(kTransportHeaderSize, h.wireLength);
}

struct CipherDeleter {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// True when `in` is a zlib stream of exactly `expected` bytes, inflated into `out`. A stream
// that ends short, holds more or is damaged is false. (uncompress() cannot tell, for an
// expected size of 0, a stream of one byte from an empty one.)
bool inflateExactly(std::span<const uint8_t> in, uint8_t* out, size_t expected) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(in.data());
  stream.avail_in = static_cast<uInt>(in.size());
  stream.next_out = out;
  stream.avail_out = static_cast<uInt>(expected);
  const int result = inflate(&stream, Z_FINISH);
  // Both tests are needed. With 100 bytes expected, a stream of 120 runs out of room before its
  // end, and one of 80 ends properly but with the wrong total.
  const bool whole = result == Z_STREAM_END && stream.total_out == expected;
  inflateEnd(&stream);
  return whole;
}

}  // namespace

// Reads one base64 key per line, at most 8, and returns none when the variable is unset or empty.
// The order counts, since the server hello names a key by its index: blank lines take no slot, but
// a line that holds no valid key still does.
std::vector<Bytes> loadBuiltInServerKeys() {
  std::vector<Bytes> keys;
  const char* path = std::getenv("QEMEDIA_SERVER_KEYS");
  if (!path || !*path) return keys;
  std::ifstream in(path);
  std::string line;
  while (keys.size() < 8 && std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) continue;
    const auto decoded = velacord::base64::decode(line);
    keys.emplace_back(decoded.bytes.begin(), decoded.bytes.end());
  }
  return keys;
}

// The state of one connection's handshake. session is null until the server hello has been read,
// and aes until the server key has.
struct SessionCrypto::Impl {
  rsa::KeyPtr builtIn[8];
  rsa::KeyPtr own;
  Bytes ownDer;
  rsa::KeyPtr session;
  Bytes aesKey;
  std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> aes;
};

SessionCrypto::SessionCrypto(const std::vector<Bytes>& builtInKeys)
    : impl_(std::make_unique<Impl>()) {
  // A key that does not parse leaves its slot null without moving the others; readServerHello()
  // refuses a hello that names such a slot.
  for (size_t i = 0; i < builtInKeys.size() && i < 8; ++i)
    impl_->builtIn[i] = rsa::fromPublicDer(builtInKeys[i]);
  impl_->own = rsa::generate(1024);
  if (impl_->own) impl_->ownDer = rsa::publicDer(*impl_->own);
}

SessionCrypto::~SessionCrypto() = default;

bool SessionCrypto::usable() const { return impl_->own && !impl_->ownDer.empty(); }
const Bytes& SessionCrypto::publicKeyDer() const { return impl_->ownDer; }
const Bytes& SessionCrypto::aesKey() const { return impl_->aesKey; }

Bytes SessionCrypto::buildClientHello() {
  // The other 15 bytes are zero through the initialiser.
  uint8_t payload[17] = {0x01, 0x02};
  return buildMessage(kClientHello, payload, sizeof payload);
}

// Reads the key index from byte 1, the key size in bits from byte 2, the wrapped length from byte
// 14 and the wrapped key from byte 18. The key is opened block by block, and the joined pieces
// must parse as an RSA public key.
bool SessionCrypto::readServerHello(std::span<const uint8_t> message) {
  const auto payload = handshakePayload(message, kServerHello);
  if (!payload || payload->size() < 18 || (*payload)[0] != 2) return false;
  const uint32_t n = le32(payload->data() + 14);
  // The size is known to be at least 18 here, so this cannot wrap, whereas 18 + n could in 32
  // bits.
  if (n > payload->size() - 18) return false;
  const uint8_t index = (*payload)[1];
  if (index > 7 || !impl_->builtIn[index]) return false;
  // 1,024 bits give blocks of 128 bytes. A block of 0 must be refused because the loop below would
  // not advance.
  const uint32_t block = le32(payload->data() + 2) / 8;
  if (block == 0) return false;
  const auto wrapped = payload->subspan(18, n);
  Bytes joined;
  // Only whole blocks are opened: with n of 300 and blocks of 128, pieces start at 0 and 128 and
  // the last 44 bytes are not read.
  for (size_t at = 0; at + block <= wrapped.size(); at += block) {
    const auto piece = rsa::publicDecrypt(*impl_->builtIn[index], wrapped.subspan(at, block));
    if (!piece) return false;
    joined.insert(joined.end(), piece->begin(), piece->end());
    if (joined.size() > kMaxSessionKeyDer) return false;
  }
  impl_->session = rsa::fromPublicDer(joined);
  return impl_->session != nullptr;
}

Bytes SessionCrypto::buildClientKey() const {
  if (!impl_->session || impl_->ownDer.size() <= kFirstKeyPiece) return {};
  const std::span<const uint8_t> der(impl_->ownDer);
  // The key goes out in two pieces because one block cannot hold it: a 1024-bit public key takes
  // about 140 bytes in DER, and a 128-byte block has room for 117. Here that means 100 bytes and
  // then about 40.
  const Bytes first = rsa::publicEncrypt(*impl_->session, der.first(kFirstKeyPiece));
  const Bytes second = rsa::publicEncrypt(*impl_->session, der.subspan(kFirstKeyPiece));
  if (first.empty() || second.empty()) return {};
  // The second piece follows the first: 128 bytes on, with a 1024-bit session key.
  Bytes payload(12, 0);
  // Bytes 8 to 11 hold the length of both blocks together, 256 for two of 128, which makes the
  // payload 268 bytes.
  putLe32(payload.data() + 8, static_cast<uint32_t>(first.size() + second.size()));
  payload.insert(payload.end(), first.begin(), first.end());
  payload.insert(payload.end(), second.begin(), second.end());
  return buildMessage(kClientKey, payload.data(), payload.size());
}

// Finds the wrapped length at byte 28 and the blocks from byte 32, and opens them with this side's
// private key. The joined pieces are the AES key, whose length of 16, 24 or 32 bytes selects the
// cipher.
bool SessionCrypto::readServerKey(std::span<const uint8_t> message) {
  const auto payload = handshakePayload(message, kServerKey);
  if (!payload || payload->size() < 32) return false;
  const uint32_t m = le32(payload->data() + 28);
  if (m > payload->size() - 32 || !impl_->own) return false;
  const auto wrapped = payload->subspan(32, m);
  Bytes key;
  for (size_t at = 0; at + kOwnBlock <= wrapped.size(); at += kOwnBlock) {
    const auto piece = rsa::privateDecrypt(*impl_->own, wrapped.subspan(at, kOwnBlock));
    if (!piece) return false;
    key.insert(key.end(), piece->begin(), piece->end());
    if (key.size() > kMaxAesKey) return false;
  }
  const EVP_CIPHER* cipher = key.size() == 16   ? EVP_aes_128_ecb()
                             : key.size() == 24 ? EVP_aes_192_ecb()
                             : key.size() == 32 ? EVP_aes_256_ecb()
                                                : nullptr;
  // Any other length gives no AES key, so the server's encrypted data could never be read.
  if (!cipher) return false;
  std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, key.data(), nullptr) != 1)
    return false;
  // Lengths come from the message header, not from padding. With padding on, EVP_DecryptUpdate()
  // would hold back the last block of each message.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  // Stored only once everything has succeeded, so a failed read leaves no half-set key.
  impl_->aesKey = std::move(key);
  impl_->aes = std::move(ctx);
  return true;
}

// Checks the header, then decrypts and inflates as the flags ask. The result points into message
// or buffers and is not a copy, so it holds only until either changes.
std::optional<DecodedData> SessionCrypto::decodeData(std::span<const uint8_t> message,
                                                     DecodeBuffers& buffers) const {
  if (message.size() < kTransportHeaderSize) return std::nullopt;
  const TransportHeader h = TransportHeader::read(message.data());
  if (h.magic != kTransportMagic || h.wireLength > kMaxWireLength || h.kind() != kData)
    return std::nullopt;
  if (message.size() - kTransportHeaderSize < h.wireLength) return std::nullopt;
  const uint8_t* wire = message.data() + kTransportHeaderSize;
  DecodedData out;
  out.flagWord = h.flagWord;
  if (h.flags & kFlagEncrypted) {
    if (!impl_->aes) return std::nullopt;
    std::fill(buffers.decrypted.begin(), buffers.decrypted.end(), 0);
    // ECB without padding works on whole 16-byte blocks: of 100 wire bytes 96 are decrypted, and
    // the rest of the output keeps the zeros just filled in. As nothing is left pending, the same
    // context serves the next message.
    const size_t whole = h.wireLength / 16 * 16;
    int written = 0;
    if (whole && EVP_DecryptUpdate(impl_->aes.get(), buffers.decrypted.data(), &written, wire,
                                   static_cast<int>(whole)) != 1)
      return std::nullopt;
    // A packed length of 100 rounds up to 112, so a wire length of 112 or exactly 100 is accepted.
    // The sum is made in 64 bits so that a huge length cannot wrap.
    const uint64_t rounded = (uint64_t(h.packedLength) + 15) / 16 * 16;
    if (rounded != h.wireLength && h.packedLength != h.wireLength) return std::nullopt;
    out.data = buffers.decrypted.data();
    out.length = h.packedLength;
  } else {
    if (h.packedLength != h.wireLength) return std::nullopt;
    out.data = wire;
    out.length = h.wireLength;
  }
  if (h.flags & kFlagCompressed) {
    // Checked before inflating, because fullLength is the room that zlib is told it has in the
    // buffer.
    if (h.fullLength > kDecodeBufferSize) return std::nullopt;
    std::fill(buffers.inflated.begin(), buffers.inflated.end(), 0);
    if (!inflateExactly({out.data, out.length}, buffers.inflated.data(), h.fullLength))
      return std::nullopt;
    out.data = buffers.inflated.data();
    out.length = h.fullLength;
  } else if (out.length != h.fullLength) {
    return std::nullopt;
  }
  // A message marked this way must still pass every check above; handleMessages() then keeps it
  // from the delegate.
  out.deliver = (h.flags & kFlagNotDelivered) == 0;
  return out;
}

}  // namespace qemedia::net
