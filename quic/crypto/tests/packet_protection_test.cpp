// Packet protection over the packet layout: the header is the associated data,
// the payload behind it is sealed, and the payload cookie is stamped from the
// sealed bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "quic/core/quic_framer.h"
#include "quic/core/quic_packets.h"
#include "quic/core/tests/quic_framer_test_util.h"
#include "quic/crypto/crypto_utils.h"

namespace net {
namespace {

constexpr QuicVersion kVersion = QUIC_VERSION_39;
constexpr QuicConnectionId kConnectionId = 0x1122334455667788ull;

// flags 0x1D (version, 8-byte id, 2-byte number), id, "Q039", number 0x0102.
std::string Header() {
  std::string h = "\x1d";
  // Highest byte first, so the id starts with 0x11 on the wire. The whole header is 1 + 8 + 4 + 2
  // = 15 bytes.
  for (int i = 7; i >= 0; --i) h.push_back(static_cast<char>(kConnectionId >> (8 * i)));
  h += "Q039";
  h += std::string("\x01\x02", 2);
  return h;
}

// Derives both ends from identical inputs; only the perspective differs. What the client encrypter
// seals should therefore open with the server decrypter, and not with the client's own.
struct Pairs {
  CrypterPair client, server;
  Pairs() {
    const std::string premaster(32, 'x'), nonce(32, 'n');
    // Adds a real zero byte to the label. Written inside the literal, it would be lost when the
    // string is built from a C string.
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
  // Given full size first, because the encrypter writes straight into it; it is cut to the header
  // plus the sealed length at the end.
  std::string out(kMaxPacketSize, '\0');
  std::memcpy(out.data(), ad.data(), ad.size());
  size_t len = 0;
  // The sealed bytes go right behind the copied header, and the room offered is reduced by the
  // header's length so the write cannot pass the end of out.
  EXPECT_TRUE(encrypter.EncryptPacket(kVersion, 0x0102, ad, packet.Plaintext(kVersion),
                                      out.data() + ad.size(), &len, out.size() - ad.size()));
  out.resize(ad.size() + len);
  return out;
}

bool Open(QuicDecrypter& decrypter, const std::string& datagram, std::string* payload) {
  QuicEncryptedPacket packet(datagram.data(), datagram.size());
  // Worked out from the same layout flags that Seal uses. If the two disagreed, the split between
  // associated data and sealed bytes would move and nothing would open.
  const size_t start = GetStartOfEncryptedData(kVersion, PACKET_8BYTE_CONNECTION_ID, true, false,
                                               PACKET_2BYTE_PACKET_NUMBER);
  const base::StringPiece whole = packet.AsStringPiece();
  char out[kMaxPacketSize];
  size_t len = 0;
  // Packet number 0x0102 is fixed here as in Seal, and must match for the packet to open. On
  // failure payload is left untouched.
  if (!decrypter.DecryptPacket(kVersion, 0x0102, whole.substr(0, start), whole.substr(start), out,
                               &len, sizeof(out))) {
    return false;
  }
  payload->assign(out, len);
  return true;
}

TEST(PacketProtectionTest, ClientPacketOpensAtTheServerAndTheHeaderIsAuthenticated) {
  Pairs pairs;
  // Sealing adds 12 bytes, so 1200 - 15 - 12 = 1173 payload bytes fill a datagram of exactly 1200.
  const std::string payload(1200 - Header().size() - 12, 'f');
  const std::string datagram = Seal(*pairs.client.encrypter, payload);
  ASSERT_EQ(datagram.size(), 1200u);
  EXPECT_EQ(datagram.substr(0, Header().size()), Header()) << "the header travels in the clear";
  std::string opened;
  ASSERT_TRUE(Open(*pairs.server.decrypter, datagram, &opened));
  EXPECT_EQ(opened, payload);
  // One byte from each header field: 0 is the flags, 5 lies in the connection id, 12 is the last
  // version byte and 14 the last byte of the packet number.
  for (size_t i : {size_t{0}, size_t{5}, size_t{12}, Header().size() - 1}) {
    std::string tampered = datagram;
    tampered[i] ^= 0x40;
    EXPECT_FALSE(Open(*pairs.server.decrypter, tampered, &opened)) << "header byte " << i;
  }
  // The client decrypter holds the keys for packets from the server, so it must refuse a packet
  // the client sealed.
  EXPECT_FALSE(Open(*pairs.client.decrypter, datagram, &opened)) << "wrong direction";
}

TEST(PacketProtectionTest, PayloadCookieIsStampedFromTheSealedBytes) {
  Pairs pairs;
  const std::string datagram = Seal(*pairs.client.encrypter, "stream frame bytes");
  const size_t offset = Header().size();
  // Takes the first two sealed bytes, high byte first. The casts to uint8_t stop a byte above 0x7f
  // from being sign-extended into the result.
  const auto v = static_cast<uint16_t>(static_cast<uint8_t>(datagram[offset]) << 8 |
                                       static_cast<uint8_t>(datagram[offset + 1]));
  const uint16_t p = 0x0102;
  const uint64_t cookie = CryptoUtils::generate_payload_cookie(kConnectionId, p, v);
  // Another payload seals to other leading bytes, and so to another cookie.
  const std::string other = Seal(*pairs.client.encrypter, "other stream bytes");
  const auto other_v = static_cast<uint16_t>(static_cast<uint8_t>(other[offset]) << 8 |
                                             static_cast<uint8_t>(other[offset + 1]));
  // The next check needs two different values of v. The payloads already differ in their first
  // letter, and this stops the test with a clear cause if the sealed bytes do not.
  ASSERT_NE(other_v, v);
  EXPECT_NE(CryptoUtils::generate_payload_cookie(kConnectionId, p, other_v), cookie);
  EXPECT_NE(CryptoUtils::generate_payload_cookie(kConnectionId + 1, p, v), cookie);
}

// Builds and seals a packet carrying one ping frame through a framer.
std::string FramedPing(QuicFramer& framer, EncryptionLevel level, QuicPacketNumber number,
                       DiversificationNonce* nonce) {
  QuicPacketHeader header;
  header.public_header.connection_id = kConnectionId;
  header.public_header.connection_id_length = PACKET_8BYTE_CONNECTION_ID;
  header.public_header.packet_number_length = PACKET_1BYTE_PACKET_NUMBER;
  // A non-null nonce is written into the public header; null leaves it out.
  header.public_header.nonce = nonce;
  header.packet_number = number;
  QuicFrames frames = {QuicFrame(QuicPingFrame())};
  char plain[kMaxPacketSize];
  const size_t length = framer.BuildDataPacket(header, frames, plain, sizeof(plain));
  EXPECT_GT(length, 0u);
  // The nonce flag must agree with the header that was built, because the packet uses it to find
  // where the header ends and the payload to be sealed begins.
  QuicPacket packet(plain, length, false, PACKET_8BYTE_CONNECTION_ID, false, nonce != nullptr,
                    PACKET_1BYTE_PACKET_NUMBER);
  char sealed[kMaxPacketSize];
  // Uses the encrypter installed for this level, so SetEncrypter must have been called on the
  // framer first.
  const size_t sealed_length = framer.EncryptPayload(level, number, packet, sealed, sizeof(sealed));
  EXPECT_GT(sealed_length, 0u);
  return std::string(sealed, sealed_length);
}

TEST(PacketProtectionFramerTest, InitialKeysCarryFramesBetweenFramers) {
  Pairs pairs;
  QuicFramer client({kVersion}, QuicTime::Zero(), Perspective::IS_CLIENT);
  QuicFramer server({kVersion}, QuicTime::Zero(), Perspective::IS_SERVER);
  test::RecordingVisitor visitor;
  server.set_visitor(&visitor);
  // release() gives the crypter up to the framer, and the Pairs member is null from then on.
  client.SetEncrypter(ENCRYPTION_INITIAL, pairs.client.encrypter.release());
  server.SetDecrypter(ENCRYPTION_INITIAL, pairs.server.decrypter.release());

  const std::string datagram = FramedPing(client, ENCRYPTION_INITIAL, 1, nullptr);
  ASSERT_TRUE(server.ProcessPacket(QuicEncryptedPacket(datagram.data(), datagram.size())));
  ASSERT_EQ(visitor.levels.size(), 1u);
  EXPECT_EQ(visitor.levels[0], ENCRYPTION_INITIAL);
  EXPECT_EQ(visitor.frames, std::vector<std::string>{"ping"});

  std::string tampered = FramedPing(client, ENCRYPTION_INITIAL, 2, nullptr);
  // Damages the end of the sealed data under a fresh packet number, so that authentication is what
  // fails.
  tampered[tampered.size() - 1] ^= 1;
  EXPECT_FALSE(server.ProcessPacket(QuicEncryptedPacket(tampered.data(), tampered.size())));
  EXPECT_EQ(server.error(), QUIC_DECRYPTION_FAILURE);
}

// What reaches the client before the server's genuine packet with the nonce.
enum class FirstArrival {
  kNothing,
  kNonceBitFlipped,  // the genuine packet with one bit of its nonce flipped
  kPayloadDamaged,   // the genuine nonce over a payload that does not open
  kSpoofed,          // another sender's packet with a nonce of its own
  kSeveral,          // a flipped nonce, then a damaged payload
};

struct NonceCase {
  const char* name;
  FirstArrival first;
};

// Every case ends with the same intact packet; they differ in what the client has to reject first.
// The last one shows that several failures in a row do not use up the pending key.
std::vector<NonceCase> NonceCases() {
  return {
      {"the genuine packet alone", FirstArrival::kNothing},
      {"a flipped bit in the first nonce", FirstArrival::kNonceBitFlipped},
      {"a damaged payload behind the genuine nonce", FirstArrival::kPayloadDamaged},
      {"a spoofed packet with a nonce of its own", FirstArrival::kSpoofed},
      {"two damaged copies before the genuine one", FirstArrival::kSeveral},
  };
}

TEST(PacketProtectionFramerTest, ServerNonceInTheHeaderUnlocksThePendingKey) {
  // flags, 8-byte connection id, then the nonce.
  constexpr size_t kNonceOffset = 1 + 8;
  for (const NonceCase& c : NonceCases()) {
    SCOPED_TRACE(c.name);
    DiversificationNonce nonce;
    for (size_t i = 0; i < sizeof(nonce); ++i) nonce[i] = static_cast<uint8_t>(i + 9);
    const std::string premaster(32, 'x'), client_nonce(32, 'n');
    const std::string info = std::string("QUIC key expansion") + '\0';
    CrypterPair client_keys, server_keys;
    // The client cannot finish its key yet: Pending leaves that until a nonce arrives in a packet
    // header. The server below knows the nonce and mixes it in at once.
    ASSERT_TRUE(CryptoUtils::DeriveKeys(
        premaster, MakeQuicTag('C', 'C', '2', '0'), client_nonce, "", info, Perspective::IS_CLIENT,
        CryptoUtils::Diversification::Pending(), &client_keys, nullptr));
    ASSERT_TRUE(CryptoUtils::DeriveKeys(
        premaster, MakeQuicTag('C', 'C', '2', '0'), client_nonce, "", info, Perspective::IS_SERVER,
        CryptoUtils::Diversification::Now(&nonce), &server_keys, nullptr));
    QuicFramer client({kVersion}, QuicTime::Zero(), Perspective::IS_CLIENT);
    QuicFramer server({kVersion}, QuicTime::Zero(), Perspective::IS_SERVER);
    test::RecordingVisitor visitor;
    client.set_visitor(&visitor);
    // The last argument asks the framer to latch: after the first packet it opens, this becomes
    // the main decrypter. Until then the level stays at ENCRYPTION_NONE, which the loop below
    // checks.
    client.SetAlternativeDecrypter(ENCRYPTION_INITIAL, client_keys.decrypter.release(), true);
    server.SetEncrypter(ENCRYPTION_INITIAL, server_keys.encrypter.release());

    // Never delivered intact, not even in the first case. It is the source of the damaged copies,
    // and the packet that finally opens is the retransmission.
    const std::string genuine = FramedPing(server, ENCRYPTION_INITIAL, 1, &nonce);
    std::vector<std::string> before;
    std::string flipped = genuine;
    // Changes the sixth byte of the nonce, so the client would derive a wrong key from it.
    flipped[kNonceOffset + 5] ^= 0x10;
    std::string damaged = genuine;
    // The nonce is intact here, so the key derived from it would be right. The client must still
    // not settle on it, because nothing has proved the packet genuine.
    damaged[damaged.size() - 1] ^= 0x01;
    std::string spoofed = genuine;
    // The 1-byte packet number after the nonce stays valid.
    for (size_t i = kNonceOffset; i < spoofed.size(); ++i) {
      // Flags and connection id lie before the loop's start and stay as they were, so the packet
      // still parses and the failure comes at decryption.
      if (i != kNonceOffset + sizeof(nonce)) spoofed[i] = static_cast<char>(i * 7);
    }
    switch (c.first) {
      case FirstArrival::kNothing:
        break;
      case FirstArrival::kNonceBitFlipped:
        before = {flipped};
        break;
      case FirstArrival::kPayloadDamaged:
        before = {damaged};
        break;
      case FirstArrival::kSpoofed:
        before = {spoofed};
        break;
      case FirstArrival::kSeveral:
        before = {flipped, damaged};
        break;
    }
    // Each bad packet must fail without a trace. If a rejected nonce were kept, the key made from
    // it would shut out the genuine packet that follows.
    for (const std::string& bad : before) {
      EXPECT_FALSE(client.ProcessPacket(QuicEncryptedPacket(bad.data(), bad.size())));
      EXPECT_EQ(client.error(), QUIC_DECRYPTION_FAILURE);
      EXPECT_EQ(client.decrypter_level(), ENCRYPTION_NONE) << "nothing was latched";
    }
    // No rejected packet may have reached the visitor, so the count of one further down belongs to
    // the retransmission.
    EXPECT_TRUE(visitor.levels.empty());

    // The server's retransmission carries the same nonce under a new packet number.
    const std::string retransmission = FramedPing(server, ENCRYPTION_INITIAL, 2, &nonce);
    ASSERT_TRUE(
        client.ProcessPacket(QuicEncryptedPacket(retransmission.data(), retransmission.size())));
    ASSERT_EQ(visitor.levels.size(), 1u);
    EXPECT_EQ(visitor.levels[0], ENCRYPTION_INITIAL);
    EXPECT_EQ(client.decrypter_level(), ENCRYPTION_INITIAL) << "the latch made it the decrypter";
    // Once the key is final, a later nonce changes nothing.
    const std::string late = FramedPing(server, ENCRYPTION_INITIAL, 3, &nonce);
    std::string late_flipped = late;
    // The nonce is part of the authenticated header, so the changed copy is refused although the
    // key no longer depends on it.
    late_flipped[kNonceOffset] ^= 0x01;
    EXPECT_FALSE(
        client.ProcessPacket(QuicEncryptedPacket(late_flipped.data(), late_flipped.size())));
    // The intact copy with the same packet number still opens, so the refused one disturbed
    // neither the key nor the framer.
    EXPECT_TRUE(client.ProcessPacket(QuicEncryptedPacket(late.data(), late.size())));
  }
}

}  // namespace
}  // namespace net
