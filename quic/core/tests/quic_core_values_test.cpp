/*
 * Pins exact results of the core helpers: time text and saturation, wall-clock conversion, version
 * filtering and tags, error names, hashes, address-change classes and random bytes. The tests call
 * the helpers directly, with no connection or simulated link. What they share is process-wide: the
 * version test switches flags and sets them back by hand before it goes on, so its steps depend on
 * their order.
 */
#include <gtest/gtest.h>

#include "quic/core/quic_clock.h"
#include "quic/core/quic_error_codes.h"
#include "quic/core/quic_flags.h"
#include "quic/core/quic_random.h"
#include "quic/core/quic_tag.h"
#include "quic/core/quic_time.h"
#include "quic/core/quic_utils.h"
#include "quic/core/quic_versions.h"
#include "quic/net/quic_socket_address.h"

namespace net {
namespace {

TEST(QuicTimeTest, DebugValuesAndWallTime) {
  struct Case {
    int64_t us;
    const char* text;
  };
  // The text uses the largest unit that divides the value, but a magnitude of exactly one unit
  // stays in the smaller one: 1000000 us gives "1000ms" and 1000 us gives "1000us", while 2000000
  // us gives "2s". 1500 us is no whole number of milliseconds, so it stays in microseconds.
  const Case cases[] = {{2000000, "2s"}, {1000000, "1000ms"}, {1500, "1500us"},
                        {-3000, "-3ms"}, {1000, "1000us"},    {0, "0us"}};
  for (const Case& c : cases)
    EXPECT_EQ(QuicTime::Delta::FromMicroseconds(c.us).ToDebugValue(), c.text);
  QuicWallTime t = QuicWallTime::FromUNIXMicroseconds(100);
  // Wall time is unsigned, so 100 - 101 has to stop at zero instead of wrapping to a huge value.
  EXPECT_TRUE(t.Subtract(QuicTime::Delta::FromMicroseconds(101)).IsZero());
  EXPECT_EQ(t.Subtract(QuicTime::Delta::FromMicroseconds(40)).ToUNIXMicroseconds(), 60u);
  // Only 5 us are left below the maximum, so adding 10 stops at UINT64_MAX.
  EXPECT_EQ(QuicWallTime::FromUNIXMicroseconds(UINT64_MAX - 5)
                .Add(QuicTime::Delta::FromMicroseconds(10))
                .ToUNIXMicroseconds(),
            UINT64_MAX);
  EXPECT_EQ(QuicWallTime::FromUNIXSeconds(3).ToUNIXSeconds(), 3u);
  EXPECT_TRUE(QuicWallTime::FromUNIXSeconds(3).IsAfter(QuicWallTime::FromUNIXSeconds(2)));
  // The true difference is UINT64_MAX, more than the signed count in a Delta can hold, so it is
  // capped at INT64_MAX.
  EXPECT_EQ(QuicWallTime::Zero()
                .AbsoluteDifference(QuicWallTime::FromUNIXMicroseconds(UINT64_MAX))
                .ToMicroseconds(),
            INT64_MAX);
  EXPECT_TRUE(QuicTime::Delta::Infinite().IsInfinite());
  // QuicTime::Zero() doubles as the "not set" value.
  EXPECT_FALSE(QuicTime::Zero().IsInitialized());
}

// Stands still at 5 s of QuicTime and 9 s of wall time, so that the conversion inherited from
// QuicClock can be worked out by hand.
class FixedClock : public QuicClock {
 public:
  QuicTime ApproximateNow() const override { return Now(); }
  QuicTime Now() const override { return CreateTimeFromMicroseconds(5000000); }
  QuicWallTime WallNow() const override { return QuicWallTime::FromUNIXMicroseconds(9000000); }
};

TEST(QuicClockTest, WallTimeConversionOfTheBaseClass) {
  FixedClock clock;
  // 8 s is one second before the wall clock's 9 s, so the result is one second before Now():
  // 5000000 - 1000000 = 4000000.
  EXPECT_EQ(clock.ConvertWallTimeToQuicTime(QuicWallTime::FromUNIXMicroseconds(8000000))
                .ToDebuggingValue(),
            4000000);
  // A wall time in the future maps to now.
  EXPECT_EQ(clock.ConvertWallTimeToQuicTime(QuicWallTime::FromUNIXMicroseconds(9500000))
                .ToDebuggingValue(),
            5000000);
}

TEST(QuicVersionsTest, FilteringAndTags) {
  EXPECT_EQ(CurrentSupportedVersions(),
            (QuicVersionVector{QUIC_VERSION_39, QUIC_VERSION_38, QUIC_VERSION_37, QUIC_VERSION_36,
                               QUIC_VERSION_35}));
  // Turning off the flag for 38 takes 39 out as well, so the filtered list starts at 37.
  FLAGS_quic_reloadable_flag_quic_enable_version_38 = false;
  EXPECT_EQ(FilterSupportedVersions(AllSupportedVersions()),
            (QuicVersionVector{QUIC_VERSION_37, QUIC_VERSION_36, QUIC_VERSION_35}));
  // The flags outlive this test, so each is put back once its check is done.
  FLAGS_quic_reloadable_flag_quic_enable_version_38 = true;
  FLAGS_quic_enable_version_40 = true;
  EXPECT_EQ(FilterSupportedVersions(AllSupportedVersions()).front(), QUIC_VERSION_40);
  FLAGS_quic_enable_version_40 = false;
  // The full list has six versions, 40 down to 35, with valid indexes 0 to 5. Both -1 and 6 fall
  // outside and give a list holding just the unsupported marker, not an empty one.
  EXPECT_EQ(VersionOfIndex(AllSupportedVersions(), -1),
            QuicVersionVector{QUIC_VERSION_UNSUPPORTED});
  EXPECT_EQ(VersionOfIndex(AllSupportedVersions(), 6), QuicVersionVector{QUIC_VERSION_UNSUPPORTED});
  EXPECT_EQ(VersionOfIndex(AllSupportedVersions(), 1), QuicVersionVector{QUIC_VERSION_39});
  // The first character sits in the lowest byte: 'Q' is 0x51, then 0x30, 0x33 and 0x39 upwards.
  EXPECT_EQ(QuicVersionToQuicTag(QUIC_VERSION_39), 0x39333051u);  // "Q039"
  EXPECT_EQ(QuicVersionToQuicTag(static_cast<QuicVersion>(34)), 0u);
  EXPECT_EQ(QuicTagToQuicVersion(MakeQuicTag('Q', '0', '3', '5')), QUIC_VERSION_35);
  EXPECT_EQ(QuicTagToQuicVersion(MakeQuicTag('Q', '0', '9', '9')), QUIC_VERSION_UNSUPPORTED);
  EXPECT_EQ(QuicVersionVectorToString({QUIC_VERSION_39, QUIC_VERSION_35}),
            "QUIC_VERSION_39,QUIC_VERSION_35");
  EXPECT_EQ(QuicVersionVectorToString({}), "");
  EXPECT_EQ(QuicVersionToString(static_cast<QuicVersion>(41)), "QUIC_VERSION_UNSUPPORTED");
}

TEST(QuicTagTest, TextAndMutualTags) {
  EXPECT_EQ(QuicTagToString(MakeQuicTag('C', 'H', 'L', 'O')), "CHLO");
  // A last byte of 0 or 0xff is shown as a space. An unprintable byte elsewhere makes the whole
  // tag print as a decimal number.
  EXPECT_EQ(QuicTagToString(MakeQuicTag('S', 'N', 'I', 0)), "SNI ");
  EXPECT_EQ(QuicTagToString(MakeQuicTag('S', 'N', 'I', '\xff')), "SNI ");
  EXPECT_EQ(QuicTagToString(MakeQuicTag('A', '\x01', 'C', 'D')),
            std::to_string(MakeQuicTag('A', '\x01', 'C', 'D')));
  QuicTag result = 0;
  size_t index = 99;
  QuicTag theirs[] = {38, 39};
  // The first list's order decides: 39 wins although the other side puts 38 first. The index is
  // the match's position in the other side's array, hence 1.
  EXPECT_TRUE(FindMutualQuicTag({39, 38}, theirs, 2, &result, &index));
  EXPECT_EQ(result, 39u);
  EXPECT_EQ(index, 1u);
  // The index pointer may be null when the caller does not need the position.
  EXPECT_FALSE(FindMutualQuicTag({}, theirs, 2, &result, nullptr));
  EXPECT_FALSE(FindMutualQuicTag({7}, theirs, 2, &result, nullptr));
  EXPECT_TRUE(ContainsQuicTag({1, 2}, 2));
}

TEST(QuicErrorCodesTest, NamesAndGaps) {
  EXPECT_STREQ(QuicErrorCodeToString(QUIC_PEER_GOING_AWAY), "QUIC_PEER_GOING_AWAY");
  EXPECT_STREQ(QuicErrorCodeToString(QUIC_CRYPTO_HANDSHAKE_STATELESS_REJECT),
               "QUIC_CRYPTO_HANDSHAKE_STATELESS_REJECT");
  // Gaps inside the enumeration's range: a value outside it cannot be formed.
  for (int gap : {15, 21, 47, 66, 74, 99, 127})
    EXPECT_STREQ(QuicErrorCodeToString(static_cast<QuicErrorCode>(gap)), "INVALID_ERROR_CODE");
  // 98 needs seven bits, so the enumeration's range runs to 127. That is why the loop above can
  // also cast 99 and 127, which lie past the last error.
  EXPECT_EQ(static_cast<int>(QUIC_LAST_ERROR), 98);
  EXPECT_STREQ(QuicRstStreamErrorCodeToString(static_cast<QuicRstStreamErrorCode>(17)),
               "INVALID_RST_STREAM_ERROR_CODE");
  EXPECT_STREQ(QuicRstStreamErrorCodeToString(QUIC_STREAM_CANCELLED), "QUIC_STREAM_CANCELLED");
}

TEST(QuicUtilsTest, HashesAndNames) {
  // Standard FNV-1a test vectors.
  EXPECT_EQ(QuicUtils::FNV1a_64_Hash(base::StringPiece("")), 0xcbf29ce484222325ULL);
  EXPECT_EQ(QuicUtils::FNV1a_64_Hash(base::StringPiece("a")), 0xaf63dc4c8601ec8cULL);
  uint128 empty = QuicUtils::FNV1a_128_Hash(base::StringPiece(""));
  EXPECT_EQ(empty.hi, 0x6c62272e07bb0142ULL);
  EXPECT_EQ(empty.lo, 0x62b821756295c58dULL);
  uint128 a = QuicUtils::FNV1a_128_Hash(base::StringPiece("a"));
  EXPECT_EQ(a.hi, 0xd228cb696f1a8cafULL);
  EXPECT_EQ(a.lo, 0x78912b704e4a8964ULL);
  // Hashing the pieces in turn must equal hashing their concatenation.
  EXPECT_EQ(QuicUtils::FNV1a_128_Hash_Two(base::StringPiece("ab"), base::StringPiece("c")),
            QuicUtils::FNV1a_128_Hash(base::StringPiece("abc")));
  // An empty second input stops the hash before the third.
  EXPECT_EQ(QuicUtils::FNV1a_128_Hash_Three(base::StringPiece("ab"), base::StringPiece(""),
                                            base::StringPiece("c")),
            QuicUtils::FNV1a_128_Hash(base::StringPiece("ab")));
  uint8_t out[12];
  // Twelve of the sixteen bytes are written, lowest first: the whole low half, then the low four
  // bytes of the high half. 0xAABBCCDD is dropped.
  QuicUtils::SerializeUint128Short(MakeUint128(0xAABBCCDD11223344ULL, 0x0102030405060708ULL), out);
  const uint8_t want[12] = {8, 7, 6, 5, 4, 3, 2, 1, 0x44, 0x33, 0x22, 0x11};
  EXPECT_EQ(std::memcmp(out, want, 12), 0);
  EXPECT_STREQ(QuicUtils::EncryptionLevelToString(static_cast<EncryptionLevel>(7)),
               "INVALID_ENCRYPTION_LEVEL");
  EXPECT_STREQ(QuicUtils::TransmissionTypeToString(LOSS_RETRANSMISSION), "LOSS_RETRANSMISSION");
  EXPECT_EQ(QuicUtils::PeerAddressChangeTypeToString(static_cast<PeerAddressChangeType>(7)),
            "INVALID_PEER_ADDRESS_CHANGE_TYPE");
  EXPECT_TRUE(QuicUtils::IsConnectionIdWireFormatBigEndian(Perspective::IS_CLIENT));
}

TEST(QuicUtilsTest, AddressChangeTypes) {
  // The parse check is an EXPECT because a fatal ASSERT cannot be used in a lambda that returns a
  // value.
  auto addr = [](const char* ip, uint16_t port) {
    QuicIpAddress host;
    EXPECT_TRUE(host.FromString(ip));
    return QuicSocketAddress(host, port);
  };
  struct Case {
    QuicSocketAddress from, to;
    PeerAddressChangeType want;
  };
  const Case cases[] = {
      {QuicSocketAddress(), addr("10.0.0.1", 1), NO_CHANGE},
      {addr("10.0.0.1", 1), addr("10.0.0.1", 1), NO_CHANGE},
      {addr("10.0.0.1", 1), addr("10.0.0.1", 2), PORT_CHANGE},
      {addr("10.0.0.1", 1), addr("10.0.0.2", 1), IPV4_SUBNET_CHANGE},
      {addr("10.0.0.1", 1), addr("10.0.1.2", 1), IPV4_TO_IPV4_CHANGE},
      {addr("10.0.0.1", 1), addr("::1", 1), IPV4_TO_IPV6_CHANGE},
      {addr("::1", 1), addr("10.0.0.1", 1), IPV6_TO_IPV4_CHANGE},
      {addr("::1", 1), addr("::2", 1), IPV6_TO_IPV6_CHANGE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QuicUtils::DetermineAddressChangeType(c.from, c.to), c.want)
        << c.from.ToString() << " -> " << c.to.ToString();
}

TEST(QuicRandomTest, OneInstanceFillsBytes) {
  EXPECT_EQ(QuicRandom::GetInstance(), QuicRandom::GetInstance());
  uint8_t buf[32] = {};
  QuicRandom::GetInstance()->RandBytes(buf, sizeof(buf));
  uint8_t zeros[32] = {};
  // With uniform bytes, 32 zeros turn up by chance once in 2^256 runs, and two equal 64-bit draws
  // once in 2^64.
  EXPECT_NE(std::memcmp(buf, zeros, 32), 0);
  EXPECT_NE(QuicRandom::GetInstance()->RandUint64(), QuicRandom::GetInstance()->RandUint64());
}

}  // namespace
}  // namespace net
