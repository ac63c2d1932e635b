/*
 * Converts records to and from field lists by way of the shared host-API byte codec, without
 * naming a field. toList encodes a record, steps over its tag byte and reads the rest as a
 * standard list; fromList goes the other way, writing tag and list and decoding the bytes as a
 * record. Each conversion therefore costs an encode and a decode. The makeWith builders do not use
 * the codec and fill the records by position.
 */
#include "plugins/domain_module/record_list.h"

#include <algorithm>
#include <utility>

#include "app/services/host_api/host_api_codec.h"
#include "platform/channels/standard_codec.h"

namespace domain_module {

using channels::ByteBuffer;
using channels::ByteStreamReader;
using channels::ByteStreamWriter;
using channels::DecodeError;
using channels::EncodableList;
using channels::EncodableValue;

namespace {

// Maps a record type to the tag byte that announces it in the stream. The 0 here serves types
// without a specialisation, so a new record type needs its own before fromList can build it.
template <typename Record>
constexpr uint8_t kTag = 0;
template <>
constexpr uint8_t kTag<BaseCommand> = host_api::kBaseCommandTag;
template <>
constexpr uint8_t kTag<BaseResponse> = host_api::kBaseResponseTag;
template <>
constexpr uint8_t kTag<Front2NAMessage> = host_api::kFront2NAMessageTag;
template <>
constexpr uint8_t kTag<NA2FrontMessage> = host_api::kNA2FrontMessageTag;
template <>
constexpr uint8_t kTag<User> = host_api::kUserTag;

template <typename Record>
EncodableList listOf(const Record& record) {
  ByteBuffer bytes = host_api::codec().encode(host_api::wrap(record));
  // The whole message is read, so that floats keep their alignment.
  ByteStreamReader reader(bytes.data(), bytes.size());
  // Steps over the record's tag, leaving the reader at the list itself. A reader started one byte
  // later would count its positions from there and misplace the padding.
  reader.readByte();
  EncodableValue fields = channels::StandardCodecSerializer::instance().readValue(reader);
  return std::move(fields.as<EncodableList>());
}

template <typename Record>
size_t fieldCount() {
  // Measured rather than written down: a record with nothing set still lists each field as null,
  // so the list's length is the field count, such as 2 for NA2FrontMessage and 3 for
  // Front2NAMessage. The static keeps one result per record type.
  static const size_t count = listOf(Record()).size();
  return count;
}

}  // namespace

BaseCommand makeWithSeq(std::optional<int64_t> seq, std::optional<std::string> command,
                        std::optional<HeadMap> commandHead, std::optional<std::string> superCommand,
                        std::optional<std::string> version, std::optional<double> delayInMillis,
                        std::optional<double> timeoutInMillis,
                        std::optional<std::string> commandBody) {
  // The order must match the declaration order of the record's fields. The compiler does not catch
  // a swap of neighbours of one type, such as the two doubles for delay and timeout.
  return BaseCommand{std::move(seq),
                     std::move(command),
                     std::move(commandHead),
                     std::move(superCommand),
                     std::move(version),
                     std::move(delayInMillis),
                     std::move(timeoutInMillis),
                     std::move(commandBody)};
}

BaseResponse makeWithResponseHead(
    std::optional<HeadMap> responseHead, std::optional<std::string> superCommand,
    std::optional<std::string> command, std::optional<std::string> commandBody,
    std::optional<std::string> type, std::optional<std::string> version, std::optional<int64_t> seq,
    std::optional<std::string> contentType, std::optional<int64_t> code,
    std::optional<int64_t> contentLength, std::optional<int64_t> logId) {
  // The order differs from BaseCommand: superCommand comes before command here, and seq is seventh
  // instead of first. Five strings in a row, then three integers at the end, would swap without a
  // compile error.
  return BaseResponse{std::move(responseHead),  std::move(superCommand), std::move(command),
                      std::move(commandBody),   std::move(type),         std::move(version),
                      std::move(seq),           std::move(contentType),  std::move(code),
                      std::move(contentLength), std::move(logId)};
}

Front2NAMessage makeWithMsgType(std::optional<std::string> msgType,
                                std::optional<std::string> event,
                                std::optional<std::string> params) {
  return Front2NAMessage{std::move(msgType), std::move(event), std::move(params)};
}

NA2FrontMessage makeWithEvent(std::optional<std::string> event, std::optional<std::string> params) {
  return NA2FrontMessage{std::move(event), std::move(params)};
}

User makeWithAccount(std::optional<std::string> account, std::optional<int64_t> imid,
                     std::optional<std::string> displayName, std::optional<std::string> head,
                     std::optional<std::string> nickName, std::optional<std::string> commentName,
                     std::optional<std::string> staffName, std::optional<std::string> staffEmail,
                     std::optional<std::string> staffMobile, std::optional<int64_t> corpId,
                     std::optional<bool> corpAuthed, std::optional<bool> hasLandline,
                     std::optional<bool> staffTopMgr, std::optional<bool> allowPstn,
                     std::optional<int64_t> personType, std::optional<bool> isAnonymous,
                     std::optional<std::string> displayNameSkipComment,
                     std::optional<std::string> roomId, std::optional<std::string> staffUserId) {
  // Nineteen values by position. The seven strings from displayName to staffMobile and the four
  // flags from corpAuthed to allowPstn are the runs where a swap would go unnoticed.
  return User{std::move(account),
              std::move(imid),
              std::move(displayName),
              std::move(head),
              std::move(nickName),
              std::move(commentName),
              std::move(staffName),
              std::move(staffEmail),
              std::move(staffMobile),
              std::move(corpId),
              std::move(corpAuthed),
              std::move(hasLandline),
              std::move(staffTopMgr),
              std::move(allowPstn),
              std::move(personType),
              std::move(isAnonymous),
              std::move(displayNameSkipComment),
              std::move(roomId),
              std::move(staffUserId)};
}

const EncodableValue* GetNullableObjectAtIndex(const EncodableList& list, size_t index) {
  // The bounds test must stay first: the short circuit keeps list[index] from being evaluated past
  // the end.
  if (index >= list.size() || list[index].isNull()) return nullptr;
  // Points into the caller's list, so the result is good only while that list lives and is not
  // changed.
  return &list[index];
}

template <typename Record>
Record fromList(const EncodableList& list) {
  // Cuts surplus elements before encoding: five elements for a Front2NAMessage become the first
  // three. A surplus element that could not be encoded is thus dropped and cannot cause the throw
  // below.
  EncodableList fields(list.begin(), list.begin() + std::min(list.size(), fieldCount<Record>()));
  ByteBuffer bytes;
  ByteStreamWriter writer(&bytes);
  // The tag goes through the same writer as the list, so the bytes have the layout listOf reads,
  // with the list starting at offset 1, and decode can tell the record type from the first byte.
  writer.writeByte(kTag<Record>);
  // An encoding failure is turned into a DecodeError, so callers have one exception type to handle
  // for a bad list.
  try {
    host_api::HostApiCodecSerializer::instance().writeValue(EncodableValue(std::move(fields)),
                                                            writer);
  } catch (const channels::EncodeError& e) {
    // Only a value no codec can carry gets here: on the wire it could not arrive at all.
    throw DecodeError(std::string("field list holds a value of no known kind: ") + e.what());
  }
  EncodableValue value = host_api::codec().decode(bytes);
  // The tag written above fixes the type of the decoded value, so unwrap finds a Record here; an
  // element of the wrong kind has already thrown in decode.
  return *host_api::unwrap<Record>(value);
}

template <typename Record>
std::optional<Record> nullableFromList(const EncodableValue& value) {
  // Only null gives an unset optional. An empty list goes on to fromList and gives a record with
  // each field unset.
  if (value.isNull()) return std::nullopt;
  const auto* list = value.getIf<EncodableList>();
  if (!list) throw DecodeError("a record's field list must be a list");
  return fromList<Record>(*list);
}

// The template bodies are in this file, so other code can use a record type only if it is
// instantiated here, once for fromList and once for nullableFromList.
template BaseCommand fromList<BaseCommand>(const EncodableList&);
template BaseResponse fromList<BaseResponse>(const EncodableList&);
template Front2NAMessage fromList<Front2NAMessage>(const EncodableList&);
template NA2FrontMessage fromList<NA2FrontMessage>(const EncodableList&);
template User fromList<User>(const EncodableList&);
template std::optional<BaseCommand> nullableFromList<BaseCommand>(const EncodableValue&);
template std::optional<BaseResponse> nullableFromList<BaseResponse>(const EncodableValue&);
template std::optional<Front2NAMessage> nullableFromList<Front2NAMessage>(const EncodableValue&);
template std::optional<NA2FrontMessage> nullableFromList<NA2FrontMessage>(const EncodableValue&);
template std::optional<User> nullableFromList<User>(const EncodableValue&);

EncodableList toList(const BaseCommand& record) { return listOf(record); }
EncodableList toList(const BaseResponse& record) { return listOf(record); }
EncodableList toList(const Front2NAMessage& record) { return listOf(record); }
EncodableList toList(const NA2FrontMessage& record) { return listOf(record); }
EncodableList toList(const User& record) { return listOf(record); }

}  // namespace domain_module
