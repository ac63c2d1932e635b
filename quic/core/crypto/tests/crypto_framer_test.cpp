/*
 * Checks the crypto framer and the handshake message type against hand-built bytes. A wire message
 * is an 8-byte head (tag, entry count, padding), an index of 8 bytes per entry (tag, end offset of
 * its value) and then the values back to back. The framer tests feed such bytes to ProcessInput,
 * and a Collector set as visitor beforehand records the messages and errors that come out. The way
 * back runs from a message through ConstructHandshakeMessage or GetSerialized to bytes. The
 * message tests need no framer: they read values with the typed getters and print them with
 * DebugString.
 */
#include "quic/core/crypto/crypto_framer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "quic/core/crypto/crypto_protocol.h"

namespace net {
namespace {

// Takes ints so that characters and raw numbers such as 0xff can stand in one list. Zeros stay in
// the string, where a plain C string would end.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

class Collector : public CryptoFramerVisitorInterface {
 public:
  void OnError(CryptoFramer*) override { ++errors; }
  void OnHandshakeMessage(const CryptoHandshakeMessage& m) override { messages.push_back(m); }
  int errors = 0;
  std::vector<CryptoHandshakeMessage> messages;
};

// As numbers kABCD is 0x44434241 and kEFGH is 0x48474645, so ABCD is written first whatever order
// the entries are set in.
const QuicTag kABCD = MakeQuicTag('A', 'B', 'C', 'D');
const QuicTag kEFGH = MakeQuicTag('E', 'F', 'G', 'H');

// CHLO with ABCD = "x" and EFGH = "yz".
const std::string kTwoEntries = Bytes({'C', 'H', 'L', 'O', 2, 0, 0, 0,  // tag, count, padding
                                       'A', 'B', 'C', 'D', 1, 0, 0, 0,  // end offset 1
                                       'E', 'F', 'G', 'H', 3, 0, 0, 0,  // end offset 3
                                       'x', 'y', 'z'});

TEST(CryptoFramerTest, SerialisesByteExact) {
  CryptoHandshakeMessage message;
  message.set_tag(kCHLO);
  message.SetStringPiece(kEFGH, "yz");
  message.SetStringPiece(kABCD, "x");
  std::unique_ptr<QuicData> data(
      CryptoFramer::ConstructHandshakeMessage(message, Perspective::IS_CLIENT));
  ASSERT_TRUE(data);
  EXPECT_EQ(std::string(data->data(), data->length()), kTwoEntries);

  // A message without entries is only its 8-byte head, and it parses back to an empty map and not
  // to an error.
  CryptoHandshakeMessage empty;
  empty.set_tag(kSHLO);
  std::unique_ptr<QuicData> e(
      CryptoFramer::ConstructHandshakeMessage(empty, Perspective::IS_CLIENT));
  EXPECT_EQ(std::string(e->data(), e->length()), Bytes({'S', 'H', 'L', 'O', 0, 0, 0, 0}));
  auto parsed =
      CryptoFramer::ParseMessage(base::StringPiece(e->data(), e->length()), Perspective::IS_SERVER);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->tag(), kSHLO);
  EXPECT_TRUE(parsed->tag_value_map().empty());

  // Entries sort by the tag's u32 value (its last character most significant);
  // u32 values are stored little-endian and tag lists back to back.
  CryptoHandshakeMessage typed;
  // VER has a zero as its fourth byte, so its number is below ICSL's and it is written first
  // though it is set second. Its list ends at offset 4 and the number after it at offset 8.
  typed.set_tag(kCHLO);
  typed.SetValue(kICSL, static_cast<uint32_t>(0x01020304));
  typed.SetVector(kVER, std::vector<QuicTag>{MakeQuicTag('Q', '0', '3', '9')});
  std::unique_ptr<QuicData> t(
      CryptoFramer::ConstructHandshakeMessage(typed, Perspective::IS_CLIENT));
  EXPECT_EQ(std::string(t->data(), t->length()),
            Bytes({'C', 'H', 'L', 'O', 2, 0, 0, 0, 'V', 'E', 'R', 0,   4, 0, 0, 0,
                   'I', 'C', 'S', 'L', 8, 0, 0, 0, 'Q', '0', '3', '9', 4, 3, 2, 1}));
}

TEST(CryptoFramerTest, PaddingReachesTheMinimumSize) {
  // Padding costs an index entry of 8 bytes before its first value byte. From 8 + 8 + 984 = 1000
  // bytes, a minimum of 1024 takes the entry (1008) and 16 dashes; for 1005 the entry alone
  // overshoots to 1008 with an empty value; for 1000 nothing is missing and no entry is added.
  struct Case {
    size_t value_length;
    size_t minimum;
    size_t pad_value_length;
    size_t total;
  };
  // A single 4-character-tag entry: size = 8 + 8 + value length.
  const Case cases[] = {
      {984, 1024, 16, 1024}, {984, 1005, 0, 1008}, {984, 1000, 0, 1000}, {10, 0, 0, 26}};
  for (const Case& c : cases) {
    CryptoHandshakeMessage m;
    m.set_tag(kCHLO);
    m.SetStringPiece(kABCD, std::string(c.value_length, 'v'));
    m.set_minimum_size(c.minimum);
    const QuicData& data = m.GetSerialized(Perspective::IS_CLIENT);
    EXPECT_EQ(data.length(), c.total) << c.minimum;
    auto parsed = CryptoFramer::ParseMessage(data.AsStringPiece(), Perspective::IS_SERVER);
    ASSERT_TRUE(parsed) << c.minimum;
    base::StringPiece pad;
    bool has_pad = parsed->GetStringPiece(kPAD, &pad);
    EXPECT_EQ(has_pad, c.total > 26 + 0 && c.minimum > 1000) << c.minimum;
    if (has_pad) {
      EXPECT_EQ(pad.as_string(), std::string(c.pad_value_length, '-'));
      // The PAD entry sorts first: it is below every four-character tag.
      EXPECT_EQ(std::string(data.data() + 8, 4), std::string("PAD\0", 4));
    }
  }
  // These 17 bytes would need padding to reach 100, but PAD is already taken and a tag can stand
  // only once in the index, so nothing is built.
  CryptoHandshakeMessage with_pad;
  with_pad.SetStringPiece(kPAD, "x");
  with_pad.set_minimum_size(100);
  EXPECT_EQ(CryptoFramer::ConstructHandshakeMessage(with_pad, Perspective::IS_CLIENT), nullptr);
}

TEST(CryptoFramerTest, IncrementalInputDeliversOnTheLastByte) {
  CryptoFramer framer;
  Collector visitor;
  framer.set_visitor(&visitor);
  // Feeds the 27 bytes one at a time. An unfinished message is no error, so ProcessInput returns
  // true for each part, and the visitor hears of the message only on byte 27.
  for (size_t i = 0; i < kTwoEntries.size(); ++i) {
    ASSERT_TRUE(framer.ProcessInput(base::StringPiece(&kTwoEntries[i], 1), Perspective::IS_SERVER));
    EXPECT_EQ(visitor.messages.size(), i + 1 == kTwoEntries.size() ? 1u : 0u) << i;
  }
  EXPECT_EQ(framer.InputBytesRemaining(), 0u);
  base::StringPiece v;
  ASSERT_TRUE(visitor.messages[0].GetStringPiece(kEFGH, &v));
  EXPECT_EQ(v.as_string(), "yz");
  // Two messages in one call: the second waits for the next call.
  std::string two = kTwoEntries + kTwoEntries;
  ASSERT_TRUE(framer.ProcessInput(two, Perspective::IS_SERVER));
  EXPECT_EQ(visitor.messages.size(), 2u);
  EXPECT_EQ(framer.InputBytesRemaining(), kTwoEntries.size());
  // Empty input is enough to go on with the bytes already held.
  ASSERT_TRUE(framer.ProcessInput("", Perspective::IS_SERVER));
  EXPECT_EQ(visitor.messages.size(), 3u);
  // ParseMessage wants exactly one whole message: bytes left over and a message cut short both
  // give null.
  EXPECT_EQ(CryptoFramer::ParseMessage(two, Perspective::IS_SERVER), nullptr);
  EXPECT_EQ(CryptoFramer::ParseMessage(kTwoEntries.substr(0, 10), Perspective::IS_SERVER), nullptr);
}

TEST(CryptoFramerTest, MessageOfTheLargestSizeIsAccepted) {
  // The end offset 0x3ff0 is 16368, which with the 16 bytes of head and index makes 16384.
  std::string largest =
      Bytes({'C', 'H', 'L', 'O', 1, 0, 0, 0, 'A', 'B', 'C', 'D', 0xf0, 0x3f, 0, 0});
  largest.append(16384 - largest.size(), 'v');
  CryptoFramer framer;
  Collector visitor;
  framer.set_visitor(&visitor);
  ASSERT_TRUE(framer.ProcessInput(largest, Perspective::IS_SERVER));
  ASSERT_EQ(visitor.messages.size(), 1u);
  base::StringPiece v;
  ASSERT_TRUE(visitor.messages[0].GetStringPiece(kABCD, &v));
  EXPECT_EQ(v.size(), 16384u - 16);
}

// A message is as long as its index says: its values are waited for however many they are.
TEST(CryptoFramerTest, AMessageOfAnyLengthIsWaitedForAndDeliveredWhole) {
  {
    CryptoFramer framer;
    Collector visitor;
    framer.set_visitor(&visitor);
    // The end offset claims 4294967295 bytes of values. After 100000 of them the framer still
    // waits; the 16 bytes of head and index are already consumed, so only the values count as
    // remaining.
    const std::string index =
        Bytes({'C', 'H', 'L', 'O', 1, 0, 0, 0, 'A', 'B', 'C', 'D', 0xff, 0xff, 0xff, 0xff});
    EXPECT_TRUE(framer.ProcessInput(index, Perspective::IS_SERVER));
    EXPECT_TRUE(framer.ProcessInput(std::string(100000, 'v'), Perspective::IS_SERVER));
    EXPECT_EQ(framer.error(), QUIC_NO_ERROR);
    EXPECT_EQ(visitor.errors, 0);
    EXPECT_TRUE(visitor.messages.empty());
    EXPECT_EQ(framer.InputBytesRemaining(), 100000u);
  }
  // 3 MiB of values in 1000-byte pieces, then the next message behind it.
  const size_t length = 3 * 1024 * 1024;
  std::string message = Bytes({'S', 'C', 'U', 'P', 2, 0, 0, 0, 'A', 'B', 'C', 'D'});
  for (int shift = 0; shift < 32; shift += 8) message.push_back(static_cast<char>(1 >> shift));
  message += "EFGH";
  // End offsets count from the start of the values, so EFGH's includes the one byte of ABCD:
  // 3145728 + 1 = 0x300001, written low byte first as 01 00 30 00.
  for (int shift = 0; shift < 32; shift += 8)
    message.push_back(static_cast<char>(((length + 1) >> shift) & 0xff));
  message += "a";
  for (size_t i = 0; i < length; ++i) message.push_back(static_cast<char>('a' + i % 26));
  const std::string input = message + kTwoEntries;
  CryptoFramer framer;
  Collector visitor;
  framer.set_visitor(&visitor);
  // The message has 8 + 16 + 1 + 3145728 = 3145753 bytes, so the last piece is 753 bytes long and
  // only that one may deliver it.
  for (size_t pos = 0; pos < message.size(); pos += 1000) {
    const size_t n = std::min<size_t>(1000, message.size() - pos);
    ASSERT_TRUE(
        framer.ProcessInput(base::StringPiece(input.data() + pos, n), Perspective::IS_SERVER));
    ASSERT_EQ(visitor.messages.size(), pos + n == message.size() ? 1u : 0u) << pos;
  }
  ASSERT_TRUE(framer.ProcessInput(kTwoEntries, Perspective::IS_SERVER));
  ASSERT_EQ(visitor.messages.size(), 2u);
  EXPECT_EQ(visitor.messages[0].tag(), kSCUP);
  base::StringPiece v;
  ASSERT_TRUE(visitor.messages[0].GetStringPiece(kEFGH, &v));
  EXPECT_EQ(v.as_string(), message.substr(message.size() - length));
  EXPECT_EQ(visitor.messages[1].tag(), kCHLO);
  EXPECT_EQ(framer.InputBytesRemaining(), 0u);
  std::unique_ptr<CryptoHandshakeMessage> parsed =
      CryptoFramer::ParseMessage(message, Perspective::IS_SERVER);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->size(), message.size());
}

// Input the machine cannot hold fails the framer for good; nothing is delivered.
TEST(CryptoFramerTest, InputThatCannotBeHeldIsAnInternalError) {
  CryptoFramer framer;
  Collector visitor;
  framer.set_visitor(&visitor);
  // The 8-byte head is used up and 4 bytes, the tag of the first entry, stay held. They are the 4
  // added to the size in the error text below.
  ASSERT_TRUE(framer.ProcessInput(kTwoEntries.substr(0, 12), Perspective::IS_SERVER));
  // Never read: holding it fails first.
  const size_t huge = size_t{1} << 46;
  // The piece claims 2^46 bytes over a 27-byte string, which works only as long as the framer gets
  // its memory before it touches the input.
  EXPECT_FALSE(
      framer.ProcessInput(base::StringPiece(kTwoEntries.data(), huge), Perspective::IS_SERVER));
  EXPECT_EQ(framer.error(), QUIC_INTERNAL_ERROR);
  EXPECT_EQ(framer.error_detail(),
            "Out of memory for " + std::to_string(huge + 4) + " bytes of a handshake message");
  EXPECT_EQ(visitor.errors, 1);
  EXPECT_TRUE(visitor.messages.empty());
  EXPECT_FALSE(framer.ProcessInput(kTwoEntries.substr(12), Perspective::IS_SERVER));
  EXPECT_TRUE(visitor.messages.empty());
}

TEST(CryptoFramerTest, ErrorTable) {
  // No input here carries a value byte: the index is judged before the values are awaited. The
  // count is checked earlier still, since a bare head with 129 entries fails with no index behind
  // it.
  struct Case {
    std::string input;
    QuicErrorCode error;
    std::string detail;
  };
  const Case cases[] = {
      {Bytes({'C', 'H', 'L', 'O', 129, 0, 0, 0}), QUIC_CRYPTO_TOO_MANY_ENTRIES, "129 entries"},
      {Bytes({'C', 'H', 'L', 'O', 2,   0,   0,   0,   'A', 'B', 'C', 'D',
              1,   0,   0,   0,   'A', 'B', 'C', 'D', 2,   0,   0,   0}),
       QUIC_CRYPTO_DUPLICATE_TAG, "Duplicate tag:" + std::to_string(kABCD)},
      {Bytes({'C', 'H', 'L', 'O', 2,   0,   0,   0,   'E', 'F', 'G', 'H',
              1,   0,   0,   0,   'A', 'B', 'C', 'D', 2,   0,   0,   0}),
       QUIC_CRYPTO_TAGS_OUT_OF_ORDER, "Tag " + std::to_string(kABCD) + " out of order"},
      {Bytes({'C', 'H', 'L', 'O', 2,   0,   0,   0,   'A', 'B', 'C', 'D',
              3,   0,   0,   0,   'E', 'F', 'G', 'H', 2,   0,   0,   0}),
       QUIC_CRYPTO_TAGS_OUT_OF_ORDER, "End offset: 2 vs 3"},
  };
  for (const Case& c : cases) {
    CryptoFramer framer;
    Collector visitor;
    framer.set_visitor(&visitor);
    EXPECT_FALSE(framer.ProcessInput(c.input, Perspective::IS_SERVER));
    EXPECT_EQ(framer.error(), c.error);
    EXPECT_EQ(framer.error_detail(), c.detail);
    EXPECT_EQ(visitor.errors, 1);
    // The first error is final.
    EXPECT_FALSE(framer.ProcessInput(kTwoEntries, Perspective::IS_SERVER));
    EXPECT_TRUE(visitor.messages.empty());
  }
}

TEST(CryptoHandshakeMessageTest, TypedGetters) {
  CryptoHandshakeMessage m;
  m.SetStringPiece(kABCD, "abc");
  // Starts at 77 to show that a failed read writes 0 and does not leave the old value in place.
  uint32_t v32 = 77;
  EXPECT_EQ(m.GetUint32(kABCD, &v32), QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER);
  EXPECT_EQ(v32, 0u);
  EXPECT_EQ(m.GetUint32(kEFGH, &v32), QUIC_CRYPTO_MESSAGE_PARAMETER_NOT_FOUND);
  m.SetValue(kEFGH, static_cast<uint64_t>(0x1122334455667788ULL));
  uint64_t v64 = 0;
  EXPECT_EQ(m.GetUint64(kEFGH, &v64), QUIC_NO_ERROR);
  EXPECT_EQ(v64, 0x1122334455667788ULL);
  // Starts with one tag to show that a failed read empties the list. Six bytes are no whole number
  // of 4-byte tags; an empty value, further down, is a valid list of none.
  QuicTagVector tags = {1};
  m.SetStringPiece(kVER, "123456");
  EXPECT_EQ(m.GetTaglist(kVER, &tags), QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER);
  EXPECT_TRUE(tags.empty());
  m.SetStringPiece(kVER, "");
  EXPECT_EQ(m.GetTaglist(kVER, &tags), QUIC_NO_ERROR);
  EXPECT_TRUE(tags.empty());
  // Each item has a 3-byte length in front, low byte first: 2, 0, 0 and "ab", then 3, 0, 0 and
  // "cde". Index 1 skips the first 5 bytes; index 2 starts at the end of the value and is not
  // found.
  m.SetStringPiece(kSNI, Bytes({2, 0, 0, 'a', 'b', 3, 0, 0, 'c', 'd', 'e'}));
  base::StringPiece item;
  EXPECT_EQ(m.GetNthValue24(kSNI, 1, &item), QUIC_NO_ERROR);
  EXPECT_EQ(item.as_string(), "cde");
  EXPECT_EQ(m.GetNthValue24(kSNI, 2, &item), QUIC_CRYPTO_MESSAGE_INDEX_NOT_FOUND);
  // The second item claims 9 bytes where 1 is left, which is a malformed value and not a missing
  // index.
  m.SetStringPiece(kSNI, Bytes({2, 0, 0, 'a', 'b', 9, 0, 0, 'c'}));
  EXPECT_EQ(m.GetNthValue24(kSNI, 1, &item), QUIC_INVALID_CRYPTO_MESSAGE_PARAMETER);
  EXPECT_EQ(m.GetNthValue24(kPAD, 0, &item), QUIC_CRYPTO_MESSAGE_PARAMETER_NOT_FOUND);
  // The cache survives value setters until MarkDirty.
  CryptoHandshakeMessage cached;
  cached.set_tag(kCHLO);
  size_t before = cached.GetSerialized(Perspective::IS_CLIENT).length();
  cached.SetStringPiece(kABCD, "x");
  EXPECT_EQ(cached.GetSerialized(Perspective::IS_CLIENT).length(), before);
  cached.MarkDirty();
  // The entry adds 8 index bytes and its 1 value byte.
  EXPECT_EQ(cached.GetSerialized(Perspective::IS_CLIENT).length(), before + 9);
}

TEST(CryptoHandshakeMessageTest, DebugString) {
  // The tag decides how a value is printed, and ABCD, which has no format of its own, comes out as
  // hex. Lines follow tag order, so the order of the setters below does not matter.
  CryptoHandshakeMessage m;
  m.set_tag(kCHLO);
  m.SetStringPiece(kSNI, "example.com");
  m.SetValue(kICSL, static_cast<uint32_t>(30));
  m.SetVector(kVER, std::vector<QuicTag>{MakeQuicTag('Q', '0', '3', '9')});
  m.SetStringPiece(kABCD, "\x01\xAB");
  m.SetVector(kRREJ, std::vector<uint32_t>{1, 99});
  // The bytes 1, 2, 3, 4 are the address, and 0x50, 0 is the port with its low byte first, 80.
  m.SetStringPiece(kCADR, Bytes({2, 0, 1, 2, 3, 4, 0x50, 0}));
  m.SetStringPiece(kPAD, std::string(5, '-'));
  // Stored low byte first, this number ends in the byte 1; the output reads the same 8 bytes high
  // byte first and shows 1.
  m.SetValue(kRCID, static_cast<uint64_t>(0x0100000000000000ULL));
  EXPECT_EQ(m.DebugString(Perspective::IS_CLIENT),
            "CHLO<\n"
            "  PAD : (5 bytes of padding)\n"
            "  SNI : \"example.com\"\n"
            "  VER : 'Q039'\n"
            "  ABCD: 0x01AB\n"
            "  RCID: 1\n"
            "  RREJ: CLIENT_NONCE_UNKNOWN_FAILURE,INVALID_HANDSHAKE_FAILURE_REASON\n"
            "  ICSL: 30\n"
            "  CADR: 1.2.3.4:80\n"
            ">");
}

}  // namespace
}  // namespace net

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// A size no machine can allocate is answered by the allocation's failure, which the tests check,
// not by the sanitizer's report.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif
#endif
