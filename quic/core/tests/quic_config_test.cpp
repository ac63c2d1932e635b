/*
 * Checks how a QuicConfig turns its settings into a handshake message, how it takes in the peer's
 * hello, and what its getters report before and after. Most tests build a message from the shared
 * server hello, change one tag, pass it to ProcessPeerHello and compare the error code, the detail
 * text and the getters. The role passed in matters: the same oversized value is refused in a
 * server hello and clamped in a client hello. Getters that take a Perspective read the client's
 * own list for a client and the received list for a server. Each test or table row starts from a
 * new object, because negotiation changes its state.
 */
#include "quic/core/quic_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quic/core/crypto/crypto_handshake_message.h"
#include "quic/core/crypto/crypto_protocol.h"
#include "quic/crypto/tests/log_capture.h"
#include "quic/net/quic_socket_address_coder.h"

namespace net {
namespace {

// A missing or malformed tag is recorded as a failure that names the tag, but the test goes on.
// Because v starts at 0, the caller's comparison with a nonzero value normally fails as well, and
// the first message tells which tag was at fault.
uint32_t U32(const CryptoHandshakeMessage& msg, QuicTag tag) {
  uint32_t v = 0;
  EXPECT_EQ(QUIC_NO_ERROR, msg.GetUint32(tag, &v)) << QuicTagToString(tag);
  return v;
}

// A server hello carrying what a well-behaved server returns.
CryptoHandshakeMessage ServerHello() {
  CryptoHandshakeMessage msg;
  msg.set_tag(kSHLO);
  // Both values lie below what a fresh config offers, 60 for ICSL and 50 against 100 for MSPC. A
  // getter that returns 20 or 50 must therefore have taken the peer's value and not its own
  // maximum.
  msg.SetValue(kICSL, uint32_t{20});
  msg.SetValue(kMSPC, uint32_t{50});
  return msg;
}

TEST(QuicConfigTest, FreshConfigWritesMaximumsAndDefaultsInOrder) {
  QuicConfig config;
  CryptoHandshakeMessage msg;
  config.ToHandshakeMessage(&msg);
  EXPECT_EQ(60u, U32(msg, kICSL));
  EXPECT_EQ(1u, U32(msg, kSCLS));
  EXPECT_EQ(100u, U32(msg, kMSPC));
  EXPECT_EQ(100u, U32(msg, kMIDS));
  EXPECT_EQ(61440u, U32(msg, kSFCW));
  EXPECT_EQ(61440u, U32(msg, kCFCW));
  EXPECT_EQ(1u, U32(msg, kSMHL));
  EXPECT_EQ(1u, U32(msg, kSVER));
  QuicTagVector copt;
  ASSERT_EQ(QUIC_NO_ERROR, msg.GetTaglist(kCOPT, &copt));
  EXPECT_EQ(QuicTagVector{kTBBR}, copt);
  // HasStringPiece looks for the raw entry without parsing it, so this proves that unset optional
  // tags are left out altogether instead of being written as zero or as an empty list.
  for (QuicTag absent : {kCLOP, kTCID, kIRTT, kNCMR, kASAD, kFHL2, kQURI}) {
    EXPECT_FALSE(msg.HasStringPiece(absent)) << QuicTagToString(absent);
  }
  // Before negotiation the defaults, not the maximums, are in force.
  EXPECT_EQ(QuicTime::Delta::FromSeconds(30), config.IdleNetworkTimeout());
  EXPECT_FALSE(config.SilentClose());
  EXPECT_FALSE(config.negotiated());
  EXPECT_EQ(QuicTime::Delta::FromSeconds(15), config.max_time_before_crypto_handshake());
  EXPECT_EQ(QuicTime::Delta::FromSeconds(10), config.max_idle_time_before_crypto_handshake());
  EXPECT_EQ(10u, config.max_undecryptable_packets());
}

TEST(QuicConfigTest, ServerHelloNegotiation) {
  struct Case {
    const char* name;
    bool has_icsl;
    uint32_t icsl;
    QuicErrorCode expected;
    std::string detail;
    int64_t idle_secs;  // after processing
  };
  // The config's own maximum is 60 seconds and its default 30. A peer value of 20 or exactly 60 is
  // adopted, while 90 is over the limit and refused. In both failing rows the timeout stays at 30,
  // so a rejected hello must not leave a half-applied value behind.
  const Case cases[] = {
      {"within maximum", true, 20, QUIC_NO_ERROR, "", 20},
      {"at maximum", true, 60, QUIC_NO_ERROR, "", 60},
      {"above maximum", true, 90, QUIC_INVALID_NEGOTIATED_VALUE, "Invalid value received for ICSL",
       30},
      {"missing required", false, 0, QUIC_CRYPTO_MESSAGE_PARAMETER_NOT_FOUND, "Missing ICSL", 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuicConfig config;
    CryptoHandshakeMessage msg = ServerHello();
    if (c.has_icsl) {
      msg.SetValue(kICSL, c.icsl);
    } else {
      // Only ICSL is removed and MSPC stays, so the error can come from no other missing tag.
      msg.Erase(kICSL);
    }
    std::string detail;
    EXPECT_EQ(c.expected, config.ProcessPeerHello(msg, SERVER_HELLO, &detail));
    EXPECT_EQ(c.detail, detail);
    EXPECT_EQ(QuicTime::Delta::FromSeconds(c.idle_secs), config.IdleNetworkTimeout());
    EXPECT_EQ(c.expected == QUIC_NO_ERROR, config.negotiated());
  }
}

TEST(QuicConfigTest, ClientHelloAboveMaximumIsClampedNotRefused) {
  QuicConfig config;
  CryptoHandshakeMessage msg = ServerHello();
  // The offer of 600 is ten times the maximum, and the result is min(600, 60) = 60. A server hello
  // would fail here, since a server answers an offer it has already seen, while a client is only
  // proposing.
  msg.SetValue(kICSL, uint32_t{600});
  std::string detail;
  EXPECT_EQ(QUIC_NO_ERROR, config.ProcessPeerHello(msg, CLIENT_HELLO, &detail));
  EXPECT_EQ(QuicTime::Delta::FromSeconds(60), config.IdleNetworkTimeout());
  // A negotiated value is written back as negotiated, not as the maximum.
  CryptoHandshakeMessage out;
  config.ToHandshakeMessage(&out);
  EXPECT_EQ(60u, U32(out, kICSL));
  EXPECT_EQ(50u, U32(out, kMSPC));
}

TEST(QuicConfigTest, ReceivedFixedValues) {
  QuicConfig config;
  CryptoHandshakeMessage msg = ServerHello();
  msg.SetValue(kSFCW, uint32_t{131072});
  msg.SetValue(kCFCW, uint32_t{262144});
  msg.SetValue(kIRTT, uint32_t{45000});
  // Zero is a meaningful length here, so presence needs its own query. The checks below expect
  // HasReceivedBytesForConnectionId to be true while the value itself is 0.
  msg.SetValue(kTCID, uint32_t{0});
  msg.SetValue(kNCMR, uint32_t{1});
  msg.SetValue(kSMHL, uint32_t{1});
  // The config sends 1 under this tag itself, so reading back 3 shows that the getter returns the
  // peer's value and not its own.
  msg.SetValue(kSVER, uint32_t{3});
  msg.SetStringPiece(kQURI, "quic://x.example/a");
  QuicSocketAddress alt(QuicIpAddress::Loopback4(), 4433);
  msg.SetStringPiece(kASAD, QuicSocketAddressCoder(alt).Encode());
  std::string detail;
  ASSERT_EQ(QUIC_NO_ERROR, config.ProcessPeerHello(msg, SERVER_HELLO, &detail));
  // The hello has no kMIDS entry, so nothing counts as received for it. The stream limit of 50
  // comes from the negotiated kMSPC value instead, which is min(50, 100).
  EXPECT_FALSE(config.HasReceivedMaxIncomingDynamicStreams());
  EXPECT_EQ(50u, config.MaxStreamsPerConnection());
  EXPECT_EQ(131072u, config.ReceivedInitialStreamFlowControlWindowBytes());
  EXPECT_EQ(262144u, config.ReceivedInitialSessionFlowControlWindowBytes());
  EXPECT_EQ(45000u, config.ReceivedInitialRoundTripTimeUs());
  EXPECT_TRUE(config.HasReceivedBytesForConnectionId());
  EXPECT_EQ(0u, config.ReceivedBytesForConnectionId());
  EXPECT_TRUE(config.DisableConnectionMigration());
  EXPECT_TRUE(config.SupportMaxHeaderListSize());
  EXPECT_TRUE(config.HasCookieSubVer());
  EXPECT_EQ(3u, config.Cookie_Sub_Version());
  EXPECT_EQ("quic://x.example/a", config.ReceivedServerURI());
  ASSERT_TRUE(config.HasReceivedAlternateServerAddress());
  EXPECT_EQ(alt, config.ReceivedAlternateServerAddress());
  EXPECT_FALSE(config.ForceHolBlocking(Perspective::IS_SERVER));
}

TEST(QuicConfigTest, BadValuesAndUndecodableAddress) {
  struct Case {
    QuicTag tag;
    std::string bytes;
    QuicErrorCode expected;
    std::string detail;
  };
  // A uint32 value must be exactly 4 bytes, so both 2 and 6 bytes are refused, and a tag list must
  // be a multiple of 4 bytes, so 3 is refused too. The address row differs: bytes that do not
  // decode are dropped without an error and the address simply counts as not received.
  const Case cases[] = {
      {kSFCW, "ab", QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER, "Bad SFCW"},
      {kSCLS, "abcdef", QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER, "Bad SCLS"},
      {kCOPT, "abc", QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER, "Bad COPT"},
      {kASAD, "xyz", QUIC_NO_ERROR, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QuicTagToString(c.tag));
    QuicConfig config;
    CryptoHandshakeMessage msg = ServerHello();
    msg.SetStringPiece(c.tag, c.bytes);
    std::string detail;
    EXPECT_EQ(c.expected, config.ProcessPeerHello(msg, SERVER_HELLO, &detail));
    EXPECT_EQ(c.detail, detail);
    EXPECT_FALSE(config.HasReceivedAlternateServerAddress());
  }
}

TEST(QuicConfigTest, FixedValueKeepsWhatItHadWhenPeerSendsNoneOrJunk) {
  struct Case {
    const char* name;
    bool present;
    std::string bytes;
    QuicErrorCode expected;
  };
  const Case cases[] = {
      {"absent", false, "", QUIC_NO_ERROR},
      {"wrong length", true, "ab", QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuicFixedUint32 value(kIRTT, VALUE_OPTIONAL);
    // The value 7 is planted before the hello is processed, so both rows can tell "left alone"
    // from "reset to zero". Neither an absent tag nor a 2-byte one may overwrite it or clear the
    // received mark.
    value.SetReceivedValue(7);
    CryptoHandshakeMessage msg;
    msg.set_tag(kSHLO);
    if (c.present) msg.SetStringPiece(kIRTT, c.bytes);
    std::string detail;
    EXPECT_EQ(c.expected, value.ProcessPeerHello(msg, SERVER_HELLO, &detail));
    EXPECT_TRUE(value.HasReceivedValue());
    EXPECT_EQ(7u, value.GetReceivedValue());
  }
}

TEST(QuicConfigTest, EnabledSwitchesMirrorIntoBothOptionLists) {
  QuicConfig config;
  config.EnableUnidirectionalStream();
  config.enable_block_stream();
  // The order is part of the expectation: the default kTBBR comes first, and each switch appends
  // its tag in the order it was enabled. The same sequence must later appear in the written kCOPT
  // list.
  const QuicTagVector expected = {kTBBR, kQUDS, kQBLK};
  EXPECT_EQ(expected, config.SendConnectionOptions());
  EXPECT_TRUE(config.is_block_stream_enable(Perspective::IS_CLIENT));
  EXPECT_TRUE(config.IsUnidirectionalStreamEnabled(Perspective::IS_CLIENT));
  EXPECT_FALSE(config.IsCompressedStreamEnabled(Perspective::IS_CLIENT));
  // Only the server reads the received list.
  EXPECT_FALSE(config.is_block_stream_enable(Perspective::IS_SERVER));
  CryptoHandshakeMessage msg;
  config.ToHandshakeMessage(&msg);
  QuicTagVector copt;
  ASSERT_EQ(QUIC_NO_ERROR, msg.GetTaglist(kCOPT, &copt));
  EXPECT_EQ(expected, copt);
  EXPECT_FALSE(msg.HasStringPiece(kCLOP));
  // Changing only the offered list leaves the client-only list as it was.
  config.SetConnectionOptionsToSend({kTBBR});
  EXPECT_TRUE(config.is_block_stream_enable(Perspective::IS_CLIENT));
  EXPECT_FALSE(config.HasClientSentConnectionOption(kQBLK, Perspective::IS_CLIENT));
}

TEST(QuicConfigTest, CompressedMethodPicksLowestRequested) {
  struct Case {
    std::vector<int> methods;
    int expected;
  };
  // The lowest enabled method wins whatever the order of the calls, so {3, 1} gives 1 and {3, 2}
  // gives 2. A result of 0 means no compression: it comes from an empty list and also from 4,
  // which enables nothing.
  const Case cases[] = {{{}, 0}, {{2}, 2}, {{3, 1}, 1}, {{3}, 3}, {{4}, 0}, {{3, 2}, 2}};
  for (const Case& c : cases) {
    QuicConfig config;
    for (int m : c.methods) config.EnableCompressedStream(m);
    EXPECT_EQ(c.expected, config.GetCompressedMethod(Perspective::IS_CLIENT));
    EXPECT_EQ(c.expected != 0, config.IsCompressedStreamEnabled(Perspective::IS_CLIENT));
  }
}

TEST(QuicConfigTest, WindowsBelowMinimumAreRaised) {
  crypto_test::LogCapture log;
  QuicConfig config;
  // A request of 1000 is below the floor of 61440, so the floor is stored and the message quotes
  // both numbers. The later request of 1 << 20, or 1048576, is above the floor and is kept
  // unchanged.
  config.SetInitialStreamFlowControlWindowToSend(1000);
  EXPECT_EQ(61440u, config.GetInitialStreamFlowControlWindowToSend());
  EXPECT_TRUE(log.Contains(
      "Initial stream flow control receive window (1000) cannot be set lower than default "
      "(61440)."));
  config.SetInitialSessionFlowControlWindowToSend(2000);
  EXPECT_EQ(61440u, config.GetInitialSessionFlowControlWindowToSend());
  EXPECT_TRUE(log.Contains("Initial session flow control receive window (2000)"));
  config.SetInitialStreamFlowControlWindowToSend(1 << 20);
  EXPECT_EQ(1u << 20, config.GetInitialStreamFlowControlWindowToSend());
}

TEST(QuicConfigTest, ReceivedConnectionOptionsAccumulate) {
  QuicConfig config;
  CryptoHandshakeMessage first = ServerHello();
  first.SetVector(kCOPT, QuicTagVector{kQBLK});
  std::string detail;
  ASSERT_EQ(QUIC_NO_ERROR, config.ProcessPeerHello(first, CLIENT_HELLO, &detail));
  CryptoHandshakeMessage second = ServerHello();
  second.SetVector(kCOPT, QuicTagVector{kQUDS, kIFW7});
  crypto_test::LogCapture log;
  // The first hello has already set the negotiated state, so this call trips a check that is
  // logged and does not end the process. The options are still appended, giving kQBLK from the
  // first hello followed by kQUDS and kIFW7.
  config.ProcessPeerHello(second, CLIENT_HELLO, &detail);
  EXPECT_TRUE(log.Contains("Check failed: !negotiated(). "));
  EXPECT_EQ((QuicTagVector{kQBLK, kQUDS, kIFW7}), config.ReceivedConnectionOptions());
  // Initial options can be set only while nothing has been received. Here the call returns false,
  // whereas the fresh config further down accepts the same list.
  EXPECT_FALSE(config.SetInitialReceivedConnectionOptions({kTBBR}));
  EXPECT_TRUE(config.is_block_stream_enable(Perspective::IS_SERVER));
  EXPECT_TRUE(config.HasClientSentConnectionOption(kIFW7, Perspective::IS_SERVER));

  QuicConfig fresh;
  EXPECT_TRUE(fresh.SetInitialReceivedConnectionOptions({kTBBR}));
  EXPECT_TRUE(fresh.HasClientSentConnectionOption(kTBBR, Perspective::IS_SERVER));
}

TEST(QuicConfigTest, CopiesAreIndependent) {
  QuicConfig config;
  // The wire value is in whole seconds and is truncated, not rounded: 45,900,000 microseconds is
  // 45.9 seconds and goes out as 45. The second argument is the default, which is in force until
  // negotiation, hence the 5 seconds expected of the copy.
  config.SetIdleNetworkTimeout(QuicTime::Delta::FromMicroseconds(45900000),
                               QuicTime::Delta::FromSeconds(5));
  config.SetSilentClose(true);
  config.SetForceHolBlocking();
  QuicConfig copy(config);
  // The original changes after the copy was taken. If the two shared their option lists, the copy
  // would now report block streams as enabled.
  config.enable_block_stream();
  EXPECT_FALSE(copy.is_block_stream_enable(Perspective::IS_CLIENT));
  EXPECT_TRUE(copy.SilentClose());
  EXPECT_TRUE(copy.ForceHolBlocking(Perspective::IS_CLIENT));
  CryptoHandshakeMessage msg;
  copy.ToHandshakeMessage(&msg);
  EXPECT_EQ(45u, U32(msg, kICSL));
  EXPECT_EQ(1u, U32(msg, kFHL2));
  EXPECT_EQ(QuicTime::Delta::FromSeconds(5), copy.IdleNetworkTimeout());
  QuicConfig assigned;
  assigned = config;
  EXPECT_TRUE(assigned.is_block_stream_enable(Perspective::IS_CLIENT));
}

}  // namespace
}  // namespace net
