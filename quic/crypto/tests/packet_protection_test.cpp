// Packet protection over the packet layout: the header is the associated data,
// the payload behind it is sealed, and the payload cookie is stamped from the
// sealed bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "quic/core/quic_packets.h"
#include "quic/crypto/crypto_utils.h"

namespace net {
namespace {

constexpr QuicVersion kVersion = QUIC_VERSION_39;
constexpr QuicConnectionId kConnectionId = 0x1122334455667788ull;

// flags 0x1D (version, 8-byte id, 2-byte number), id, "Q039", number 0x0102.
std::string Header() {
  std::string h = "\x1d";
  for (int i = 7; i >= 0; --i) h.push_back(static_cast<char>(kConnectionId >> (8 * i)));
  h += "Q039";
  h += std::string("\x01\x02", 2);
  return h;
}

struct Pairs {
  CrypterPair client, server;
  Pairs() {
    const std::string premaster(32, 'x'), nonce(32, 'n');
    const std::string info = std::string("QUIC key expansion") + '\0';
    EXPECT_TRUE(CryptoUtils::DeriveKeys(premaster, MakeQuicTag('C', 'C', '2', '0'), nonce, "", info,
                                        Perspective::IS_CLIENT,
                                        CryptoUtils::Diversification::Never(), &client, nullptr));
    EXPECT_TRUE(CryptoUtils::DeriveKeys(premaster, MakeQuicTag('C', 'C', '2', '0'), nonce, "", info,
                                        Perspective::IS_SERVER,
                                        CryptoUtils::Diversification::Never(), &server, nullptr));
  }
};

// Seals a client packet as the framer does: header copied, payload sealed behind it.
std::string Seal(QuicEncrypter& encrypter, const std::string& payload) {
  std::string plain = Header() + payload;
  QuicPacket packet(plain.data(), plain.size(), false, PACKET_8BYTE_CONNECTION_ID, true, false,
                    PACKET_2BYTE_PACKET_NUMBER);
  const base::StringPiece ad = packet.AssociatedData(kVersion);
  std::string out(kMaxPacketSize, '\0');
  std::memcpy(out.data(), ad.data(), ad.size());
  size_t len = 0;
  EXPECT_TRUE(encrypter.EncryptPacket(kVersion, 0x0102, ad, packet.Plaintext(kVersion),
                                      out.data() + ad.size(), &len, out.size() - ad.size()));
  out.resize(ad.size() + len);
  return out;
}

bool Open(QuicDecrypter& decrypter, const std::string& datagram, std::string* payload) {
  QuicEncryptedPacket packet(datagram.data(), datagram.size());
  const size_t start = GetStartOfEncryptedData(kVersion, PACKET_8BYTE_CONNECTION_ID, true, false,
                                               PACKET_2BYTE_PACKET_NUMBER);
  const base::StringPiece whole = packet.AsStringPiece();
  char out[kMaxPacketSize];
  size_t len = 0;
  if (!decrypter.DecryptPacket(kVersion, 0x0102, whole.substr(0, start), whole.substr(start), out,
                               &len, sizeof(out))) {
    return false;
  }
  payload->assign(out, len);
  return true;
}

TEST(PacketProtectionTest, ClientPacketOpensAtTheServerAndTheHeaderIsAuthenticated) {
  Pairs pairs;
  const std::string payload(1200 - Header().size() - 12, 'f');
  const std::string datagram = Seal(*pairs.client.encrypter, payload);
  ASSERT_EQ(datagram.size(), 1200u);
  EXPECT_EQ(datagram.substr(0, Header().size()), Header()) << "the header travels in the clear";
  std::string opened;
  ASSERT_TRUE(Open(*pairs.server.decrypter, datagram, &opened));
  EXPECT_EQ(opened, payload);
  for (size_t i : {size_t{0}, size_t{5}, size_t{12}, Header().size() - 1}) {
    std::string tampered = datagram;
    tampered[i] ^= 0x40;
    EXPECT_FALSE(Open(*pairs.server.decrypter, tampered, &opened)) << "header byte " << i;
  }
  EXPECT_FALSE(Open(*pairs.client.decrypter, datagram, &opened)) << "wrong direction";
}

TEST(PacketProtectionTest, PayloadCookieIsStampedFromTheSealedBytes) {
  Pairs pairs;
  const std::string datagram = Seal(*pairs.client.encrypter, "stream frame bytes");
  const size_t offset = Header().size();
  const auto v = static_cast<uint16_t>(static_cast<uint8_t>(datagram[offset]) << 8 |
                                       static_cast<uint8_t>(datagram[offset + 1]));
  const uint16_t p = 0x0102;
  const uint64_t cookie = CryptoUtils::generate_payload_cookie(kConnectionId, p, v);
  // Another payload seals to other leading bytes, and so to another cookie.
  const std::string other = Seal(*pairs.client.encrypter, "other stream bytes");
  const auto other_v = static_cast<uint16_t>(static_cast<uint8_t>(other[offset]) << 8 |
                                             static_cast<uint8_t>(other[offset + 1]));
  ASSERT_NE(other_v, v);
  EXPECT_NE(CryptoUtils::generate_payload_cookie(kConnectionId, p, other_v), cookie);
  EXPECT_NE(CryptoUtils::generate_payload_cookie(kConnectionId + 1, p, v), cookie);
}

}  // namespace
}  // namespace net
