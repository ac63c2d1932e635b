#include "qemedia/net/session_crypto.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>

#include "qemedia/proto/byte_order.h"
#include "qemedia/test_tools/media_server.h"

namespace qemedia::net {
namespace {

using namespace qemedia::bytes;

using testing::TestServerKeys;

struct HelloSpec {
  uint8_t first = 2;
  uint8_t index = 1;
  uint32_t bits = 1024;
  int64_t lengthDelta = 0;  // added to n
  bool garbleBlock = false;
  bool notDer = false;
  uint32_t version = kTransportVersion;
  uint32_t magic = kTransportMagic;
  uint32_t kind = kServerHello;
  size_t tail = 0;  // bytes after the last whole block
  bool emptyBlock = false;  // a block that opens to no bytes, between the key's two
};

Bytes serverHello(const rsa::Key& session, const HelloSpec& s) {
  Bytes der = rsa::publicDer(session);
  if (s.notDer) der = Bytes(140, 0x55);
  Bytes wrapped = TestServerKeys::shared().wrap(s.index % 8, der);
  if (s.garbleBlock) wrapped[5] ^= 0xFF;
  if (s.emptyBlock) {
    const Bytes none = TestServerKeys::shared().block(s.index % 8, {});
    wrapped.insert(wrapped.begin() + 128, none.begin(), none.end());
  }
  wrapped.insert(wrapped.end(), s.tail, 0xEE);
  Bytes payload(18, 0);
  payload[0] = s.first;
  payload[1] = s.index;
  putLe32(payload.data() + 2, s.bits);
  putLe32(payload.data() + 14, static_cast<uint32_t>(int64_t(wrapped.size()) + s.lengthDelta));
  payload.insert(payload.end(), wrapped.begin(), wrapped.end());
  Bytes m = buildMessage(s.kind, payload.data(), payload.size());
  putLe32(m.data(), s.version);
  putLe32(m.data() + 4, s.magic);
  return m;
}

Bytes serverKey(const Bytes& pluginDer, const Bytes& aesKey, int64_t lengthDelta = 0,
                bool emptyBlock = false) {
  auto plugin = rsa::fromPublicDer(pluginDer);
  // A block that opens to no bytes adds nothing to the key.
  const uint8_t nothing = 0;
  Bytes wrapped = emptyBlock ? rsa::publicEncrypt(*plugin, {&nothing, 0}) : Bytes();
  for (size_t at = 0; at < aesKey.size(); at += 117) {
    const Bytes block = rsa::publicEncrypt(
        *plugin, {aesKey.data() + at, std::min<size_t>(117, aesKey.size() - at)});
    wrapped.insert(wrapped.end(), block.begin(), block.end());
  }
  Bytes payload(32, 0);
  putLe32(payload.data() + 28, static_cast<uint32_t>(int64_t(wrapped.size()) + lengthDelta));
  payload.insert(payload.end(), wrapped.begin(), wrapped.end());
  return buildMessage(kServerKey, payload.data(), payload.size());
}

class SessionCryptoTest : public ::testing::Test {
 protected:
  SessionCryptoTest()
      : keys_(TestServerKeys::shared().publicKeys()),
        crypto_(keys_),
        session_(rsa::generate(1024)) {}

  // The whole handshake; the AES key given.
  void handshake(const Bytes& aes) {
    ASSERT_TRUE(crypto_.readServerHello(serverHello(*session_, {})));
    ASSERT_FALSE(crypto_.buildClientKey().empty());
    ASSERT_TRUE(crypto_.readServerKey(serverKey(crypto_.publicKeyDer(), aes)));
  }

  Bytes encrypted(const Bytes& aes, Bytes body) const {
    body.resize((body.size() + 15) / 16 * 16, 0);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, aes.data(), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int n = 0;
    EVP_EncryptUpdate(ctx, body.data(), &n, body.data(), static_cast<int>(body.size()));
    EVP_CIPHER_CTX_free(ctx);
    return body;
  }

  static Bytes message(uint32_t flags, uint32_t full, uint32_t packed, const Bytes& wire) {
    Bytes m(kTransportHeaderSize + wire.size());
    TransportHeader h;
    h.flags = flags;
    h.fullLength = full;
    h.packedLength = packed;
    h.wireLength = static_cast<uint32_t>(wire.size());
    h.flagWord = 0x77;
    h.write(m.data());
    std::memcpy(m.data() + kTransportHeaderSize, wire.data(), wire.size());
    return m;
  }

  std::vector<Bytes> keys_;
  SessionCrypto crypto_;
  rsa::KeyPtr session_;
  DecodeBuffers buffers_;
};

TEST_F(SessionCryptoTest, ClientMessagesHaveTheirSizes) {
  const Bytes hello = SessionCrypto::buildClientHello();
  ASSERT_EQ(hello.size(), 57u);
  const TransportHeader h = TransportHeader::read(hello.data());
  EXPECT_EQ(h.version, 0x00010000u);
  EXPECT_EQ(Bytes(hello.begin() + 4, hello.begin() + 8), (Bytes{0x31, 0x56, 0x4D, 0x49}));
  EXPECT_EQ(h.flags, 0u);
  EXPECT_EQ(h.fullLength, 17u);
  EXPECT_EQ(h.packedLength, 17u);
  EXPECT_EQ(h.wireLength, 17u);
  Bytes payload = {1, 2};
  payload.resize(17, 0);
  EXPECT_EQ(Bytes(hello.begin() + 40, hello.end()), payload);

  ASSERT_TRUE(crypto_.usable());
  EXPECT_EQ(crypto_.publicKeyDer().size(), 140u);
  EXPECT_TRUE(crypto_.buildClientKey().empty());  // no session key yet
  ASSERT_TRUE(crypto_.readServerHello(serverHello(*session_, {})));
  const Bytes key = crypto_.buildClientKey();
  ASSERT_EQ(key.size(), 308u);
  const TransportHeader kh = TransportHeader::read(key.data());
  EXPECT_EQ(kh.flags, 2u);
  EXPECT_EQ(kh.wireLength, 268u);
  EXPECT_EQ(Bytes(key.begin() + 40, key.begin() + 48), Bytes(8, 0));
  EXPECT_EQ(key[48], 0x00);  // n = 256, little-endian
  EXPECT_EQ(key[49], 0x01);
  // The server's session key opens both pieces back into the plug-in's key.
  Bytes der = rsa::privateDecrypt(*session_, {key.data() + 52, 128}).value_or(Bytes());
  const Bytes rest = rsa::privateDecrypt(*session_, {key.data() + 180, 128}).value_or(Bytes());
  EXPECT_EQ(der.size(), 100u);
  der.insert(der.end(), rest.begin(), rest.end());
  EXPECT_EQ(der, crypto_.publicKeyDer());

  const Bytes packet = {1, 2, 3};
  const Bytes data = buildData(packet.data(), packet.size());
  ASSERT_EQ(data.size(), 43u);
  const TransportHeader dh = TransportHeader::read(data.data());
  EXPECT_EQ(dh.flags, 7u);
  EXPECT_EQ(dh.fullLength, 3u);
  EXPECT_EQ(dh.packedLength, 3u);
  EXPECT_EQ(dh.wireLength, 3u);
  EXPECT_EQ(dh.flagWord, 0u);
}

TEST_F(SessionCryptoTest, ServerHelloFailures) {
  struct Case {
    const char* name;
    HelloSpec spec;
  };
  std::vector<Case> cases = {
      {"first byte 3", {.first = 3}},
      {"wrapped length past the payload", {.lengthDelta = 1}},
      {"key index 8", {.index = 8}},
      {"key size 7 bits", {.bits = 7}},
      {"a block that does not open", {.garbleBlock = true}},
      {"not a key", {.notDer = true}},
      {"other version", {.version = 0x00020000}},
      {"other magic", {.magic = 0x494D5632}},
      {"other kind", {.kind = kServerKey}},
  };
  for (const auto& c : cases) {
    SessionCrypto crypto(keys_);
    EXPECT_FALSE(crypto.readServerHello(serverHello(*session_, c.spec))) << c.name;
  }
  // A key index without a deployed key.
  SessionCrypto fewKeys({keys_.begin(), keys_.begin() + 2});
  EXPECT_FALSE(fewKeys.readServerHello(serverHello(*session_, {.index = 5})));
  EXPECT_TRUE(fewKeys.readServerHello(serverHello(*session_, {.index = 1})));
  // Cut short.
  const Bytes whole = serverHello(*session_, {});
  EXPECT_FALSE(crypto_.readServerHello({whole.data(), whole.size() - 1}));
  EXPECT_FALSE(crypto_.readServerHello({whole.data(), 39}));
  // A trailing partial block is ignored; a block cut short is one missing; a block that opens
  // to no bytes adds none.
  EXPECT_TRUE(crypto_.readServerHello(serverHello(*session_, {.tail = 100})));
  EXPECT_TRUE(crypto_.readServerHello(serverHello(*session_, {.emptyBlock = true})));
  EXPECT_FALSE(crypto_.readServerHello(serverHello(*session_, {.lengthDelta = -1})));
}

TEST_F(SessionCryptoTest, ServerKeyGivesOnlyAesKeyLengths) {
  ASSERT_TRUE(crypto_.readServerHello(serverHello(*session_, {})));
  for (size_t length : {16u, 24u, 32u}) {
    const Bytes aes(length, 0x42);
    EXPECT_TRUE(crypto_.readServerKey(serverKey(crypto_.publicKeyDer(), aes))) << length;
    EXPECT_EQ(crypto_.aesKey(), aes);
    EXPECT_TRUE(crypto_.readServerKey(serverKey(crypto_.publicKeyDer(), aes, 0, true))) << length;
    EXPECT_EQ(crypto_.aesKey(), aes);
  }
  for (size_t length : {1u, 15u, 20u, 33u, 200u})
    EXPECT_FALSE(crypto_.readServerKey(serverKey(crypto_.publicKeyDer(), Bytes(length, 1))))
        << length;
  EXPECT_FALSE(crypto_.readServerKey(serverKey(crypto_.publicKeyDer(), Bytes(16, 1), 1)));
  Bytes garbled = serverKey(crypto_.publicKeyDer(), Bytes(16, 1));
  garbled[80] ^= 0xFF;
  EXPECT_FALSE(crypto_.readServerKey(garbled));
  // No block at all: no key.
  EXPECT_FALSE(crypto_.readServerKey(serverKey(crypto_.publicKeyDer(), {})));
}

TEST_F(SessionCryptoTest, DecodesDataMessages) {
  const Bytes aes(16, 0x24);
  handshake(aes);
  Bytes plain(100);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i + 1);

  struct Case {
    const char* name;
    Bytes message;
    std::optional<Bytes> expect;
    bool deliver = true;
  };
  Bytes zipped(compressBound(plain.size()));
  uLongf zippedSize = zipped.size();
  compress(zipped.data(), &zippedSize, plain.data(), plain.size());
  zipped.resize(zippedSize);
  const auto zip = [](const Bytes& data) {
    Bytes out(compressBound(data.size()));
    uLongf size = out.size();
    compress(out.data(), &size, data.data(), data.size());
    out.resize(size);
    return out;
  };
  const Bytes oneByte = zip(Bytes{0x41});
  const Bytes nothing = zip(Bytes{});
  const Bytes sealed = encrypted(aes, plain);
  Bytes lastFourZero = plain;
  std::fill(lastFourZero.begin() + 96, lastFourZero.end(), 0);

  std::vector<Case> cases = {
      {"plain", message(7, 100, 100, plain), plain},
      {"plain, full differs", message(7, 99, 100, plain), std::nullopt},
      {"plain, packed differs", message(7, 100, 99, plain), std::nullopt},
      {"aes 100 in 112", message(7 | 8, 100, 100, encrypted(aes, plain)), plain},
      {"aes 100 in 100", message(7 | 8, 100, 100, Bytes(sealed.begin(), sealed.begin() + 100)),
       lastFourZero},
      {"aes 90 in 112", message(7 | 8, 90, 90, encrypted(aes, plain)), std::nullopt},
      {"zlib", message(7 | 16, 100, uint32_t(zippedSize), zipped), plain},
      {"zlib, wrong full length", message(7 | 16, 101, uint32_t(zippedSize), zipped), std::nullopt},
      {"zlib, full length one short", message(7 | 16, 99, uint32_t(zippedSize), zipped),
       std::nullopt},
      {"zlib, one byte under full length 0",
       message(7 | 16, 0, uint32_t(oneByte.size()), oneByte), std::nullopt},
      {"zlib, one byte under full length 1",
       message(7 | 16, 1, uint32_t(oneByte.size()), oneByte), Bytes{0x41}},
      {"zlib, nothing under full length 0", message(7 | 16, 0, uint32_t(nothing.size()), nothing),
       Bytes{}},
      {"zlib, nothing under full length 1", message(7 | 16, 1, uint32_t(nothing.size()), nothing),
       std::nullopt},
      {"zlib, full length too large", message(7 | 16, 0x50001, uint32_t(zippedSize), zipped),
       std::nullopt},
      {"aes and zlib", message(7 | 8 | 16, 100, uint32_t(zippedSize), encrypted(aes, zipped)),
       plain},
      {"not delivered", message(7 | 32, 100, 100, plain), plain, false},
      {"kind 3", message(3, 100, 100, plain), std::nullopt},
      {"wire 0x50000", message(7, 0x50000, 0x50000, Bytes(0x50000, 1)), std::nullopt},
  };
  Bytes badMagic = message(7, 100, 100, plain);
  badMagic[4] = 0;
  cases.push_back({"magic", badMagic, std::nullopt});
  Bytes otherVersion = message(7, 100, 100, plain);
  otherVersion[2] = 9;
  cases.push_back({"version ignored", otherVersion, plain});
  Bytes cut = message(7, 100, 100, plain);
  cut.pop_back();
  cases.push_back({"cut short", cut, std::nullopt});

  for (const auto& c : cases) {
    const auto decoded = crypto_.decodeData(c.message, buffers_);
    ASSERT_EQ(decoded.has_value(), c.expect.has_value()) << c.name;
    if (!decoded) continue;
    EXPECT_EQ(Bytes(decoded->data, decoded->data + decoded->length), *c.expect) << c.name;
    EXPECT_EQ(decoded->deliver, c.deliver) << c.name;
    EXPECT_EQ(decoded->flagWord, 0x77u) << c.name;
  }
}

TEST(SessionCryptoKeysTest, BuiltInKeysComeFromTheSetting) {
  const std::string file = TestServerKeys::shared().file();
  ASSERT_EQ(std::string(std::getenv("QEMEDIA_SERVER_KEYS")), file);
  EXPECT_EQ(loadBuiltInServerKeys(), TestServerKeys::shared().publicKeys());
  setenv("QEMEDIA_SERVER_KEYS", "/nonexistent/keys", 1);
  EXPECT_TRUE(loadBuiltInServerKeys().empty());
  setenv("QEMEDIA_SERVER_KEYS", file.c_str(), 1);
}

}  // namespace
}  // namespace qemedia::net
