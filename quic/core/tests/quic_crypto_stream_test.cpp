/*
 * Feeds handshake bytes to a client crypto stream at chosen stream offsets and checks which
 * messages come out, how much is consumed and how the connection ends. The receiving tests hand
 * their frames straight to the client session, so results can be read as soon as the call returns.
 * The sending test has to let the session pair run first, because its message must travel to the
 * server.
 */
#include "quic/core/quic_crypto_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "quic/core/crypto/crypto_framer.h"
#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/frames/quic_stream_frame.h"
#include "quic/core/tests/quic_session_test_util.h"

namespace net {
namespace test {
namespace {

// Stores the value under kPAD + 1. The split and large message tests read it back under that tag,
// so the tag must change in all of these places together.
std::string Serialized(QuicTag tag, const std::string& value) {
  CryptoHandshakeMessage message;
  message.set_tag(tag);
  message.SetStringPiece(kPAD + 1, value);
  std::unique_ptr<QuicData> data(
      CryptoFramer::ConstructHandshakeMessage(message, Perspective::IS_SERVER));
  return std::string(data->data(), data->length());
}

class CryptoStreamTest : public ::testing::Test {
 protected:
  void Frame(QuicStreamOffset offset, const std::string& data) {
    QuicStreamFrame frame(kCryptoStreamId, false, offset, data);
    pair_.client().OnStreamFrame(frame);
  }
  EstablishedCryptoStream* crypto() { return pair_.client().crypto(); }
  SessionPair pair_;
};

TEST_F(CryptoStreamTest, MessagesInOneRegionAreAllHandledAtOnce) {
  const std::string two = Serialized(kREJ, "first") + Serialized(kSHLO, "second");
  Frame(0, two);
  ASSERT_EQ(crypto()->messages.size(), 2u);
  EXPECT_EQ(crypto()->messages[0].tag(), kREJ);
  EXPECT_EQ(crypto()->messages[1].tag(), kSHLO);
  EXPECT_EQ(crypto()->sequencer()->NumBytesConsumed(), two.size());
}

// A message that closes the connection is the last one handled: a confirmed handshake after it
// would be reported on a connection that is gone.
TEST_F(CryptoStreamTest, NoMessageIsHandledAfterOneClosedTheConnection) {
  // Has to be set before the frame arrives, because both messages are handled inside the Frame
  // call.
  crypto()->close_on_tag = kREJ;
  Frame(0, Serialized(kREJ, "first") + Serialized(kSHLO, "second"));
  EXPECT_FALSE(pair_.sim().client()->connected());
  ASSERT_EQ(crypto()->messages.size(), 1u);
  EXPECT_EQ(crypto()->messages[0].tag(), kREJ);
}

TEST_F(CryptoStreamTest, SplitMessageIsDeliveredWithItsLastByte) {
  const std::string m = Serialized(kREJ, std::string(500, 'r'));
  // The middle arrives first and leaves a hole at bytes 0 to 199, so nothing can be consumed until
  // the next frame fills it.
  Frame(200, m.substr(200, 200));
  Frame(0, m.substr(0, 200));
  EXPECT_TRUE(crypto()->messages.empty());
  // Bytes are taken as soon as they are contiguous, 200 + 200 = 400, although the message is more
  // than 500 bytes long.
  EXPECT_EQ(crypto()->sequencer()->NumBytesConsumed(), 400u) << "consumed while incomplete";
  Frame(400, m.substr(400));
  ASSERT_EQ(crypto()->messages.size(), 1u);
  base::StringPiece value;
  ASSERT_TRUE(crypto()->messages[0].GetStringPiece(kPAD + 1, &value));
  EXPECT_EQ(value.size(), 500u);
}

TEST_F(CryptoStreamTest, MalformedMessagesCloseWithTheFramersError) {
  // The explicit 26 is needed because the literal has NUL bytes inside, and a plain C string would
  // end at the first one. ABCD is listed twice as a tag, which raises the duplicate error.
  std::string duplicate("REJ\0\x02\0\0\0ABCD\x01\0\0\0ABCD\x02\0\0\0xy", 26);
  SessionPair pair;
  QuicStreamFrame frame(kCryptoStreamId, false, 0, duplicate);
  pair.client().OnStreamFrame(frame);
  EXPECT_FALSE(pair.sim().client()->connected());
  EXPECT_EQ(pair.client().error(), QUIC_CRYPTO_DUPLICATE_TAG);
}

// A message far larger than any handshake needs is still only a message: it arrives in pieces
// and is delivered once whole.
TEST_F(CryptoStreamTest, ALargeMessageIsDeliveredOnceWhole) {
  const std::string m = Serialized(kREJ, std::string(100000, 'r'));
  for (size_t pos = 0; pos < m.size(); pos += 8000) {
    // Checked before every piece, the last one included, so only the final piece can have
    // completed the message.
    ASSERT_TRUE(crypto()->messages.empty()) << pos;
    Frame(pos, m.substr(pos, 8000));
    ASSERT_TRUE(pair_.sim().client()->connected()) << pos;
  }
  ASSERT_EQ(crypto()->messages.size(), 1u);
  base::StringPiece value;
  ASSERT_TRUE(crypto()->messages[0].GetStringPiece(kPAD + 1, &value));
  EXPECT_EQ(value.size(), 100000u);
}

TEST_F(CryptoStreamTest, SentMessagesGoOutOnStreamOne) {
  CryptoHandshakeMessage hello;
  hello.set_tag(kCHLO);
  hello.SetStringPiece(kPAD + 1, "hi");
  crypto()->SendHandshakeMessage(hello);
  pair_.Run(100);
  EstablishedCryptoStream* peer = pair_.server().crypto();
  ASSERT_EQ(peer->messages.size(), 1u);
  EXPECT_EQ(peer->messages[0].tag(), kCHLO);
  // The stream counts exactly the serialized message, without frame or packet overhead.
  EXPECT_EQ(crypto()->stream_bytes_written(), hello.GetSerialized(Perspective::IS_CLIENT).length());
}

TEST_F(CryptoStreamTest, ExportsNeedTheirKeys) {
  crypto()->set_encryption_established(false);
  std::string result = "untouched";
  EXPECT_FALSE(crypto()->ExportTokenBindingKeyingMaterial(&result));
  EXPECT_EQ(result, "untouched");
  // Encryption is still marked as not established, yet the export below succeeds: that flag holds
  // back the token binding export, not this one.
  crypto()->crypto_negotiated_params()->subkey_secret = std::string(32, 's');
  EXPECT_TRUE(crypto()->ExportKeyingMaterial("label", "ctx", 16, &result));
  EXPECT_EQ(result.size(), 16u);
}

}  // namespace
}  // namespace test
}  // namespace net
