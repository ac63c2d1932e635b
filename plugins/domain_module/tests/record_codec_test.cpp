#include "plugins/domain_module/record_codec.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <variant>
#include <vector>

#include "app/services/host_api/tests/host_api_fixtures.h"
#include "plugins/domain_module/record_list.h"

namespace domain_module {
namespace {

using Bytes = std::vector<uint8_t>;
using channels::EncodableList;
using channels::EncodableValue;
using namespace host_api::testing;

using AnyRecord = std::variant<BaseCommand, BaseResponse, Front2NAMessage, NA2FrontMessage, User>;

EncodableValue wrapAny(const AnyRecord& record) {
  return std::visit([](const auto& r) { return host_api::wrap(r); }, record);
}

// The records a decoded value holds: itself, or the elements of a list.
std::vector<AnyRecord> recordsIn(const EncodableValue& value) {
  std::vector<EncodableValue> values;
  if (const auto* list = value.getIf<EncodableList>()) {
    values = *list;
  } else {
    values = {value};
  }
  std::vector<AnyRecord> out;
  for (const auto& v : values) {
    if (const auto* r = host_api::unwrap<BaseCommand>(v)) out.emplace_back(*r);
    if (const auto* r = host_api::unwrap<BaseResponse>(v)) out.emplace_back(*r);
    if (const auto* r = host_api::unwrap<Front2NAMessage>(v)) out.emplace_back(*r);
    if (const auto* r = host_api::unwrap<NA2FrontMessage>(v)) out.emplace_back(*r);
    if (const auto* r = host_api::unwrap<User>(v)) out.emplace_back(*r);
  }
  return out;
}

struct FixtureCase {
  const char* file;
  std::vector<AnyRecord> records;  // one record, or the elements of a list
  bool isList;
};

std::vector<FixtureCase> fixtureCases() {
  return {
      {"base_command.bin", {joinCommand()}, false},
      {"base_response.bin", {joinResponse()}, false},
      {"front2na_message.bin", {seqRequest()}, false},
      {"na2front_message.bin", {networkEvent()}, false},
      {"user_list.bin", {fullUser(), User()}, true},
  };
}

EncodableValue valueOf(const FixtureCase& c) {
  if (!c.isList) return wrapAny(c.records[0]);
  EncodableList list;
  for (const auto& r : c.records) list.push_back(wrapAny(r));
  return list;
}

uint8_t tagOf(const AnyRecord& record) { return static_cast<uint8_t>(128 + record.index()); }

// The fixture as written field list by field list: a tag byte, then toList
// through the standard writer, so that the list form's field order is checked
// against the same bytes.
template <typename ReaderWriter>
Bytes writtenFromLists(const ReaderWriter& readerWriter, const FixtureCase& c) {
  Bytes out;
  channels::ByteStreamWriter raw(&out);
  auto writer = readerWriter.writerWithData(&out);
  if (c.isList) {
    raw.writeByte(channels::standard_type::kList);
    raw.writeSize(c.records.size());
  }
  for (const auto& r : c.records) {
    raw.writeByte(tagOf(r));
    writer.writeValue(std::visit([](const auto& x) { return EncodableValue(toList(x)); }, r));
  }
  return out;
}

template <typename ReaderWriter>
void checkParity(const char* api) {
  const ReaderWriter readerWriter;
  for (const auto& c : fixtureCases()) {
    SCOPED_TRACE(std::string(api) + " " + c.file);
    const Bytes fixture = readFixture(c.file);

    Bytes written;
    readerWriter.writerWithData(&written).writeValue(valueOf(c));
    EXPECT_EQ(written, fixture);
    EXPECT_EQ(writtenFromLists(readerWriter, c), fixture);

    auto reader = readerWriter.readerWithData(fixture.data(), fixture.size());
    EncodableValue read = reader.readValue();
    EXPECT_EQ(reader.remaining(), 0u);
    EXPECT_EQ(recordsIn(read), c.records);
    EXPECT_EQ(read.is<EncodableList>(), c.isList);

    // The type byte taken first, as the standard reader hands it to the hook.
    auto hooked = readerWriter.readerWithData(fixture.data(), fixture.size());
    uint8_t type = hooked.readByte();
    if (!c.isList) EXPECT_EQ(recordsIn(hooked.readValueOfType(type)), c.records);
  }
}

TEST(RecordCodecTest, ReadersAndWritersMatchTheSharedFixtures) {
  checkParity<Api2HostCodecReaderWriter>("Api2Host");
  checkParity<Api2FrontCodecReaderWriter>("Api2Front");
}

TEST(RecordCodecTest, CodecGettersMatchTheSharedFixtures) {
  for (const auto* codec : {&Api2HostGetCodec(), &Api2FrontGetCodec()}) {
    for (const auto& c : fixtureCases()) {
      SCOPED_TRACE(c.file);
      const Bytes fixture = readFixture(c.file);
      EXPECT_EQ(codec->encode(valueOf(c)), fixture);
      EXPECT_EQ(recordsIn(codec->decode(fixture)), c.records);
    }
  }
}

TEST(RecordCodecTest, UnsetRecordIsItsTagAndOneNullPerField) {
  const std::vector<std::pair<AnyRecord, size_t>> cases = {{BaseCommand(), 8},
                                                           {BaseResponse(), 11},
                                                           {Front2NAMessage(), 3},
                                                           {NA2FrontMessage(), 2},
                                                           {User(), 19}};
  for (const auto& [record, fields] : cases) {
    Bytes expected{tagOf(record), channels::standard_type::kList, static_cast<uint8_t>(fields)};
    expected.resize(expected.size() + fields, channels::standard_type::kNull);
    EXPECT_EQ(Api2HostGetCodec().encode(wrapAny(record)), expected) << record.index();
    EXPECT_EQ(recordsIn(Api2FrontGetCodec().decode(expected)), std::vector<AnyRecord>{record});
  }
}

TEST(RecordCodecTest, OneCodecPerApiForTheWholeProcess) {
  std::vector<std::thread> threads;
  std::vector<const channels::StandardMessageCodec*> seen(16);
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back(
        [&seen, i] { seen[i] = i % 2 ? &Api2HostGetCodec() : &Api2FrontGetCodec(); });
  }
  for (auto& t : threads) t.join();
  std::set<const channels::StandardMessageCodec*> distinct(seen.begin(), seen.end());
  EXPECT_EQ(distinct, (std::set<const channels::StandardMessageCodec*>{&Api2HostGetCodec(),
                                                                       &Api2FrontGetCodec()}));
  EXPECT_NE(&Api2HostGetCodec(), &Api2FrontGetCodec());
}

TEST(RecordCodecTest, MeetingAndArSettingChannelsUseTheStandardCodec) {
  const EncodableValue plain(EncodableList{"join", channels::EncodableMap{{"a", int32_t{1}}}});
  for (const auto* codec : {&ZelkMeetingMainHostApiGetCodec(), &ZelkMeetingMainFrontApiGetCodec(),
                            &ARSettingHostApiGetCodec()}) {
    EXPECT_EQ(codec->encode(plain), channels::StandardMessageCodec().encode(plain));
    EXPECT_THROW(codec->encode(host_api::wrap(networkEvent())), channels::EncodeError);
    EXPECT_THROW(codec->decode(readFixture("na2front_message.bin")), channels::DecodeError);
  }
}

}  // namespace
}  // namespace domain_module
