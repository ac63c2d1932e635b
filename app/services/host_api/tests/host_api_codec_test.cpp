/*
 * Pins the bytes of the host-API record codec in both directions. Fixture builders supply the
 * records; encoding must give the fixture files byte for byte, and decoding must give equal
 * records. Other tests spell messages out by hand: a record's tag, 12 for a list, the field count,
 * then one element per field, where 0 is null, 3 and 4 are integers of 32 and 64 bits, 6 a float,
 * 7 a string and 13 a map. Malformed input must end in DecodeError, and the memory test runs its
 * decode in a child process.
 */
#include "app/services/host_api/host_api_codec.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/services/host_api/tests/host_api_fixtures.h"

namespace host_api {
namespace {

using Bytes = std::vector<uint8_t>;
using channels::DecodeError;
using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;

using namespace host_api::testing;

// The record is copied out because unwrap's pointer leads into v, which dies on return. A wrong
// type is reported without stopping the test, and a default record is returned so that nothing
// null is dereferenced.
template <typename Record>
Record decodeRecord(const Bytes& bytes) {
  EncodableValue v = codec().decode(bytes);
  const Record* r = unwrap<Record>(v);
  EXPECT_NE(r, nullptr);
  return r ? *r : Record();
}

TEST(HostApiCodecTest, RecordsMatchTheirFixtures) {
  EXPECT_EQ(codec().encode(wrap(joinCommand())), readFixture("base_command.bin"));
  EXPECT_EQ(codec().encode(wrap(joinResponse())), readFixture("base_response.bin"));
  EXPECT_EQ(codec().encode(wrap(seqRequest())), readFixture("front2na_message.bin"));
  EXPECT_EQ(codec().encode(wrap(networkEvent())), readFixture("na2front_message.bin"));
  // A full user beside an empty one shows that records work as list elements and that unset fields
  // still take their places.
  EXPECT_EQ(codec().encode(EncodableValue(EncodableList{wrap(fullUser()), wrap(User())})),
            readFixture("user_list.bin"));

  EXPECT_EQ(decodeRecord<BaseCommand>(readFixture("base_command.bin")), joinCommand());
  EXPECT_EQ(decodeRecord<BaseResponse>(readFixture("base_response.bin")), joinResponse());
  EXPECT_EQ(decodeRecord<Front2NAMessage>(readFixture("front2na_message.bin")), seqRequest());
  EXPECT_EQ(decodeRecord<NA2FrontMessage>(readFixture("na2front_message.bin")), networkEvent());

  EncodableValue users = codec().decode(readFixture("user_list.bin"));
  const auto& list = users.as<EncodableList>();
  ASSERT_EQ(list.size(), 2u);
  ASSERT_NE(unwrap<User>(list[0]), nullptr);
  EXPECT_EQ(*unwrap<User>(list[0]), fullUser());
  ASSERT_NE(unwrap<User>(list[1]), nullptr);
  EXPECT_EQ(*unwrap<User>(list[1]), User());
}

// The field counts are written out by hand, so a codec that writes one more field fails here until
// the row is updated.
TEST(HostApiCodecTest, RecordWithEveryFieldUnsetIsItsTagAndAListOfNulls) {
  struct Case {
    const char* name;
    EncodableValue value;
    uint8_t tag;
    size_t fields;
  };
  const std::vector<Case> cases = {
      {"BaseCommand", wrap(BaseCommand()), 128, 8},
      {"BaseResponse", wrap(BaseResponse()), 129, 11},
      {"Front2NAMessage", wrap(Front2NAMessage()), 130, 3},
      {"NA2FrontMessage", wrap(NA2FrontMessage()), 131, 2},
      {"User", wrap(User()), 132, 19},
  };
  for (const auto& c : cases) {
    // For NA2FrontMessage this builds 131, 12, 2, 0, 0. One size byte is enough for these counts.
    Bytes expected{c.tag, 12, static_cast<uint8_t>(c.fields)};
    expected.resize(expected.size() + c.fields, 0);
    EXPECT_EQ(codec().encode(c.value), expected) << c.name;
  }
}

struct DerivedResponse : BaseResponse {
  int extra = 42;
};
struct PhoneContact : User {
  std::string phone;
};

TEST(HostApiCodecTest, DerivedRecordsTravelAsTheirBase) {
  DerivedResponse derived;
  derived.code = 0;
  derived.type = "N";
  // wrap slices the object to BaseResponse, so that is the type unwrap must be asked for; extra is
  // lost here.
  EncodableValue wrapped = wrap(derived);
  ASSERT_NE(unwrap<BaseResponse>(wrapped), nullptr);
  Bytes bytes = codec().encode(wrapped);
  EXPECT_EQ(bytes[0], kBaseResponseTag);
  EXPECT_EQ(decodeRecord<BaseResponse>(bytes), static_cast<const BaseResponse&>(derived));

  PhoneContact contact;
  contact.displayName = "138";
  EXPECT_EQ(codec().encode(wrap(contact))[0], kUserTag);
}

TEST(HostApiCodecTest, IntegersTakeTheNarrowestFormAndFloatsStayFloats) {
  BaseCommand c;
  // 2 to the power 40 sets only the sixth of eight little-endian bytes, the 1 at offset 9 of head.
  c.seq = int64_t{1} << 40;
  c.delayInMillis = 0.0;
  Bytes bytes = codec().encode(wrap(c));
  // seq needs 64 bits; then four unset fields.
  const Bytes head = {128, 12, 8, 4, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  // The float with its padding takes 16 bytes after head, then timeoutInMillis and commandBody
  // take one null each: 34 in all.
  ASSERT_EQ(bytes.size(), head.size() + 16 + 2);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + head.size()), head);
  // delayInMillis 0 is the float 0.0: type 6 at offset 16, its value padded to 24.
  EXPECT_EQ(Bytes(bytes.begin() + 16, bytes.begin() + 32), (Bytes{6, 0, 0, 0, 0, 0, 0, 0,  //
                                                                  0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(decodeRecord<BaseCommand>(bytes), c);

  c.seq = -1;
  Bytes narrow = codec().encode(wrap(c));
  EXPECT_EQ(Bytes(narrow.begin() + 3, narrow.begin() + 8), (Bytes{3, 0xff, 0xff, 0xff, 0xff}));
}

// Six nulls put seq, field 6, at offset 9; its eight bytes follow the type byte directly, without
// the padding a float gets. The decoder must not insist on the narrow form that encoding would
// choose.
TEST(HostApiCodecTest, IntegerFieldsAcceptBothIntegerWidths) {
  // seq as int64 although it would fit in 32 bits.
  Bytes bytes = {129, 12, 7, 0, 0, 0, 0, 0, 0, 4, 5, 0, 0, 0, 0, 0, 0, 0};
  BaseResponse r = decodeRecord<BaseResponse>(bytes);
  EXPECT_EQ(r.seq, std::optional<int64_t>(5));
}

TEST(HostApiCodecTest, ShortAndLongFieldLists) {
  // Fewer elements than fields: the rest stay absent.
  NA2FrontMessage shortMessage = decodeRecord<NA2FrontMessage>({131, 12, 1, 7, 1, 'e'});
  EXPECT_EQ(shortMessage.event, std::optional<std::string>("e"));
  EXPECT_EQ(shortMessage.params, std::nullopt);
  EXPECT_EQ(decodeRecord<User>({132, 12, 0}), User());

  // More elements than fields: the extra ones are read and ignored.
  Front2NAMessage longMessage = decodeRecord<Front2NAMessage>(
      {130, 12, 5, 7, 1, 'a', 0, 7, 1, 'p', 3, 1, 0, 0, 0, 12, 1, 13, 0});
  // The fourth and fifth elements, an int32 1 and a list holding an empty map, must be consumed
  // whole, or their bytes would be left over after the record.
  EXPECT_EQ(longMessage, (Front2NAMessage{"a", std::nullopt, "p"}));
}

// Null and zero must stay apart: element 0 is null and leaves account absent, while element 1 is
// an int32 0 and sets imid to 0.
TEST(HostApiCodecTest, NullElementLeavesTheFieldUnset) {
  User u = decodeRecord<User>({132, 12, 2, 0, 3, 0, 0, 0, 0});
  EXPECT_EQ(u.account, std::nullopt);
  EXPECT_EQ(u.imid, std::optional<int64_t>(0));
}

TEST(HostApiCodecTest, StandardValuesAndRecordsMix) {
  EncodableValue value(EncodableMap{{"cmd", wrap(seqRequest())}, {"n", int32_t{3}}});
  EncodableValue decoded = codec().decode(codec().encode(value));
  const auto& map = decoded.as<EncodableMap>();
  ASSERT_EQ(map.size(), 2u);
  ASSERT_NE(unwrap<Front2NAMessage>(*map.find("cmd")), nullptr);
  EXPECT_EQ(*unwrap<Front2NAMessage>(*map.find("cmd")), seqRequest());
  EXPECT_EQ(*map.find("n"), EncodableValue(int32_t{3}));
  // unwrap gives null for another record's type and, on the next line, for a value that is not a
  // custom one.
  EXPECT_EQ(unwrap<User>(*map.find("cmd")), nullptr);
  EXPECT_EQ(unwrap<User>(*map.find("n")), nullptr);
}

// Two nulls skip seq and command to reach commandHead. Its map announces 2 entries, both for k,
// and only the second value survives.
TEST(HostApiCodecTest, RepeatedHeadKeysKeepTheLastValue) {
  BaseCommand c = decodeRecord<BaseCommand>(
      {128, 12, 3, 0, 0, 13, 2, 7, 1, 'k', 7, 1, '1', 7, 1, 'k', 7, 1, '2'});
  EXPECT_EQ(c.commandHead, (HeadMap{{"k", "2"}}));

  // A large map: keys k0..k9 each given three times, in rounds.
  Bytes large = {128, 12, 3, 0, 0, 13, 30};
  // Round 0 writes the value a, round 1 b and round 2 c, so all ten keys end at c. HeadMap
  // equality compares order too, so the keys must keep the places they took in round 0.
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < 10; ++k) {
      large.insert(large.end(), {7, 2, 'k', static_cast<uint8_t>('0' + k)});
      large.insert(large.end(), {7, 1, static_cast<uint8_t>('a' + round)});
    }
  }
  HeadMap expected;
  for (int k = 0; k < 10; ++k) expected.set(std::string("k") + char('0' + k), "c");
  EXPECT_EQ(decodeRecord<BaseCommand>(large).commandHead, expected);
}

TEST(HostApiCodecTest, RejectsMalformedRecords) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message;
  };
  // Each row pairs bytes with a fragment of the expected message, so the full text may say more.
  // The UTF-8 rows give the offset of the string's size byte: in 131, 12, 1, 7, 1, 0xff that is
  // offset 4, one past the type byte 7.
  const std::vector<Case> cases = {
      {"tag alone", {130}, "truncated"},
      {"tag followed by a string",
       {130, 7, 0},
       "Front2NAMessage (type 130) is not followed by a list"},
      {"tag followed by a map", {132, 13, 0}, "User (type 132) is not followed by a list"},
      {"tag followed by a record", {129, 131, 12, 0}, "BaseResponse (type 129) is not followed"},
      {"field list past the end", {131, 12, 5, 0}, "NA2FrontMessage of 5 fields runs past"},
      {"list cut short", {131, 12, 2, 7, 254, 1}, "truncated"},
      {"text field past the end", {131, 12, 2, 7, 3, 'a'}, "string of 3 bytes runs past"},
      {"head map past the end", {129, 12, 1, 13, 9, 0, 0}, "map of 9 entries runs past"},
      {"integer where a float is declared",
       {128, 12, 6, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0},
       "BaseCommand field 5 (delayInMillis) must be a 64-bit float, not int32"},
      {"seq as text",
       {128, 12, 1, 7, 1, '1'},
       "BaseCommand field 0 (seq) must be an integer, not string"},
      {"seq as float",
       {128, 12, 1, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f},
       "field 0 (seq) must be an integer, not float64"},
      {"heads as a list",
       {128, 12, 3, 0, 0, 12, 0},
       "field 2 (commandHead) must be a map of strings, not list"},
      {"head value not text",
       {129, 12, 1, 13, 1, 7, 1, 'k', 3, 1, 0, 0, 0},
       "BaseResponse field 0 (responseHead) must be a map of strings, not int32"},
      {"head key not text", {129, 12, 1, 13, 1, 0, 7, 0}, "must be a map of strings, not null"},
      {"flag as integer",
       {132, 12, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1, 0, 0, 0},
       "User field 10 (corpAuthed) must be a boolean, not int32"},
      {"text as boolean",
       {130, 12, 2, 0, 1},
       "Front2NAMessage field 1 (event) must be a string, not boolean"},
      {"record in a text field",
       {131, 12, 1, 130, 12, 0},
       "NA2FrontMessage field 0 (event) must be a string, not record"},
      {"bad extra element", {131, 12, 3, 0, 0, 99}, "unknown type byte 99"},
      {"unknown extension tag", {133, 12, 0}, "unknown type byte 133"},
      {"trailing bytes", {131, 12, 0, 0}, "left over"},
      {"text field not UTF-8", {131, 12, 1, 7, 1, 0xff}, "string at offset 4 is not UTF-8"},
      {"head value not UTF-8",
       {129, 12, 1, 13, 1, 7, 1, 'k', 7, 2, 0xc0, 0x80},
       "string at offset 9 is not UTF-8: byte 0xc0"},
  };
  for (const auto& c : cases) {
    try {
      codec().decode(c.bytes);
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const DecodeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
}

TEST(HostApiCodecTest, RecordsNestedPastTheLimitAreRejected) {
  // Lists of lists around a record: each level counts, the record's fields too.
  Bytes bytes;
  // Each pair 12, 1 opens a list of one element, so kMaxDepth lists already surround the record
  // when its tag is read.
  for (int i = 0; i < channels::StandardCodecSerializer::kMaxDepth; ++i)
    bytes.insert(bytes.end(), {12, 1});
  bytes.insert(bytes.end(), {131, 12, 1, 0});
  EXPECT_THROW(codec().decode(bytes), DecodeError);

  EncodableValue nested = wrap(NA2FrontMessage());
  // Encoding is tested apart, since such a value can be built in memory without any decoding.
  for (int i = 0; i < channels::StandardCodecSerializer::kMaxDepth; ++i)
    nested = EncodableValue(EncodableList{nested});
  EXPECT_THROW(codec().encode(nested), channels::EncodeError);
}

// n runs from 1 to one byte short of the whole, so the cut falls at each place inside the message.
TEST(HostApiCodecTest, EveryTruncationOfAFixtureIsRejected) {
  for (const char* name : {"base_command.bin", "base_response.bin", "user_list.bin"}) {
    Bytes full = readFixture(name);
    for (size_t n = 1; n < full.size(); ++n)
      EXPECT_THROW(codec().decode(full.data(), n), DecodeError) << name << " first " << n;
  }
}

// The address space this process holds, from /proc/self/status ("VmSize: N kB").
size_t addressSpaceBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // substr(7) drops the label; stoull skips the blanks and stops before kB. Without such a line
    // the result is 0.
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

// A head map that announces as many entries as the bytes after it could hold, and holds none:
// its decode fails at the first entry and asks for no more memory than the message's size,
// even where the address space has room for little more than that.
TEST(HostApiCodecTest, AnAnnouncedHeadCountReservesNoMoreThanTheMessageHolds) {
  // The smallest entry is two bytes, a null key and a null value, so 64 MiB of zeros could hold
  // 33554432 entries and the announced count is not refused as running past the end. Reserving
  // that many pairs of strings, at 64 bytes each, would take 2 GiB, more than the 1200 MiB granted
  // below.
  constexpr uint32_t kFill = 64u << 20;
  constexpr uint32_t kAnnounced = kFill / 2;
  Bytes message = {128, 12, 3, 0, 0, 13, 255};
  // 255 says that a 32-bit size follows, low byte first: here 0, 0, 0, 2.
  for (int shift = 0; shift < 32; shift += 8) message.push_back((kAnnounced >> shift) & 0xff);
  message.resize(message.size() + kFill, 0);

  // The child takes the address-space limit, so the test process keeps its own.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Room for the decode's bookkeeping, not for a reservation of every announced entry.
    const rlim_t limit = addressSpaceBytes() + (1200u << 20);
    const rlimit space{limit, limit};
    if (setrlimit(RLIMIT_AS, &space) != 0) _exit(3);
    // 2 stands unless something is thrown; a failed allocation, not being a DecodeError, lands in
    // the catch-all as 1.
    int code = 2;
    try {
      codec().decode(message);
    } catch (const DecodeError& e) {
      code = std::string(e.what()).find("must be a map of strings, not null") != std::string::npos
                 ? 0
                 : 4;
    } catch (...) {
      code = 1;
    }
    // _exit skips the exit handlers and stream flushing inherited from the test process.
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the decode ended with signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another failure than the decode's, 2: decoded, "
                                       "3: no limit set, 4: another decode error";
}

// An int is a custom value outside the five records, so it has no tag, and encoding must throw.
TEST(HostApiCodecTest, OtherCustomValuesAreNotWritten) {
  EXPECT_THROW(codec().encode(EncodableValue(channels::CustomEncodableValue(3))),
               channels::EncodeError);
}

}  // namespace
}  // namespace host_api
