/*
 * Extends the standard message codec with five record types. A record travels as its tag byte
 * followed by a standard list of its fields, and the RecordLayout tables fix the tag and the field
 * order for both directions. Writing enters at writeCustomValue and passes through writeRecord to
 * writeField; reading enters at readValueOfType, which fills a new record through readField.
 * Values of other types go to the base serializer. codec() gives out one shared codec built on the
 * single serializer instance.
 */
#include "app/services/host_api/host_api_codec.h"

#include <algorithm>
#include <any>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/sip_hash/sip_hash.h"

namespace host_api {

using channels::ByteStreamReader;
using channels::ByteStreamWriter;
using channels::DecodeError;
using channels::EncodableMap;
using channels::EncodableValue;
using channels::EncodeError;
namespace standard_type = channels::standard_type;

namespace {

// Ties a member to its name. The name serves error messages only and is never written to the wire.
template <typename Record, typename T>
struct Field {
  const char* name;
  std::optional<T> Record::*member;
};

// Left undefined, so using a record type that has no layout fails to compile.
template <typename Record>
struct RecordLayout;

template <>
struct RecordLayout<BaseCommand> {
  static constexpr uint8_t kTag = kBaseCommandTag;
  static constexpr const char* kName = "BaseCommand";
  using R = BaseCommand;
  // The order here is the wire format: a field is known by its position alone. Moving an entry
  // changes what the peer reads, while this reader tolerates entries that a peer adds or lacks at
  // the end.
  static constexpr auto kFields = std::make_tuple(
      Field<R, int64_t>{"seq", &R::seq}, Field<R, std::string>{"command", &R::command},
      Field<R, HeadMap>{"commandHead", &R::commandHead},
      Field<R, std::string>{"superCommand", &R::superCommand},
      Field<R, std::string>{"version", &R::version},
      Field<R, double>{"delayInMillis", &R::delayInMillis},
      Field<R, double>{"timeoutInMillis", &R::timeoutInMillis},
      Field<R, std::string>{"commandBody", &R::commandBody});
};

template <>
struct RecordLayout<BaseResponse> {
  static constexpr uint8_t kTag = kBaseResponseTag;
  static constexpr const char* kName = "BaseResponse";
  using R = BaseResponse;
  // The order is this record's own and does not follow BaseCommand: command is element 1 there and
  // element 2 here.
  static constexpr auto kFields = std::make_tuple(
      Field<R, HeadMap>{"responseHead", &R::responseHead},
      Field<R, std::string>{"superCommand", &R::superCommand},
      Field<R, std::string>{"command", &R::command},
      Field<R, std::string>{"commandBody", &R::commandBody},
      Field<R, std::string>{"type", &R::type}, Field<R, std::string>{"version", &R::version},
      Field<R, int64_t>{"seq", &R::seq}, Field<R, std::string>{"contentType", &R::contentType},
      Field<R, int64_t>{"code", &R::code}, Field<R, int64_t>{"contentLength", &R::contentLength},
      Field<R, int64_t>{"logId", &R::logId});
};

template <>
struct RecordLayout<Front2NAMessage> {
  static constexpr uint8_t kTag = kFront2NAMessageTag;
  static constexpr const char* kName = "Front2NAMessage";
  using R = Front2NAMessage;
  static constexpr auto kFields = std::make_tuple(Field<R, std::string>{"msgType", &R::msgType},
                                                  Field<R, std::string>{"event", &R::event},
                                                  Field<R, std::string>{"params", &R::params});
};

template <>
struct RecordLayout<NA2FrontMessage> {
  static constexpr uint8_t kTag = kNA2FrontMessageTag;
  static constexpr const char* kName = "NA2FrontMessage";
  using R = NA2FrontMessage;
  static constexpr auto kFields = std::make_tuple(Field<R, std::string>{"event", &R::event},
                                                  Field<R, std::string>{"params", &R::params});
};

template <>
struct RecordLayout<User> {
  static constexpr uint8_t kTag = kUserTag;
  static constexpr const char* kName = "User";
  using R = User;
  // Many neighbours share a type, so swapping two of them, such as nickName and commentName, would
  // pass every type check and silently mix up their values.
  static constexpr auto kFields = std::make_tuple(
      Field<R, std::string>{"account", &R::account}, Field<R, int64_t>{"imid", &R::imid},
      Field<R, std::string>{"displayName", &R::displayName},
      Field<R, std::string>{"head", &R::head}, Field<R, std::string>{"nickName", &R::nickName},
      Field<R, std::string>{"commentName", &R::commentName},
      Field<R, std::string>{"staffName", &R::staffName},
      Field<R, std::string>{"staffEmail", &R::staffEmail},
      Field<R, std::string>{"staffMobile", &R::staffMobile},
      Field<R, int64_t>{"corpId", &R::corpId}, Field<R, bool>{"corpAuthed", &R::corpAuthed},
      Field<R, bool>{"hasLandline", &R::hasLandline},
      Field<R, bool>{"staffTopMgr", &R::staffTopMgr}, Field<R, bool>{"allowPstn", &R::allowPstn},
      Field<R, int64_t>{"personType", &R::personType},
      Field<R, bool>{"isAnonymous", &R::isAnonymous},
      Field<R, std::string>{"displayNameSkipComment", &R::displayNameSkipComment},
      Field<R, std::string>{"roomId", &R::roomId},
      Field<R, std::string>{"staffUserId", &R::staffUserId});
};

// Taken from the tuple, so the list size that writeRecord sends cannot drift from the fields it
// writes.
template <typename Record>
constexpr size_t kFieldCount = std::tuple_size_v<decltype(RecordLayout<Record>::kFields)>;

// These pin the record sizes: adding or removing a field stops the build until the number is
// changed too. They do not notice a reordering.
static_assert(kFieldCount<BaseCommand> == 8);
static_assert(kFieldCount<BaseResponse> == 11);
static_assert(kFieldCount<Front2NAMessage> == 3);
static_assert(kFieldCount<NA2FrontMessage> == 2);
static_assert(kFieldCount<User> == 19);

void writeText(const std::string& s, ByteStreamWriter& writer) {
  writer.writeByte(standard_type::kString);
  // The size counts bytes, not characters, and no terminator follows.
  writer.writeSize(s.size());
  writer.writeBytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// Integers take the narrowest standard form, as the peers' own codecs write them.
void writeInteger(int64_t v, ByteStreamWriter& writer) {
  // 2147483647 still goes out as 32 bits, 2147483648 needs 64. readField accepts both forms for
  // any integer field.
  if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
    writer.writeByte(standard_type::kInt32);
    writer.writeInt32(static_cast<int32_t>(v));
  } else {
    writer.writeByte(standard_type::kInt64);
    writer.writeInt64(v);
  }
}

template <typename T>
void writeField(const std::optional<T>& field, ByteStreamWriter& writer) {
  if (!field) {
    // An absent field still takes its place in the list, as a null; skipping it would shift every
    // later field by one.
    writer.writeByte(standard_type::kNull);
  } else if constexpr (std::is_same_v<T, std::string>) {
    writeText(*field, writer);
  } else if constexpr (std::is_same_v<T, int64_t>) {
    writeInteger(*field, writer);
  } else if constexpr (std::is_same_v<T, double>) {
    writer.writeByte(standard_type::kFloat64);
    // Padding comes after the type byte and before the number; readField skips it at the same
    // point, so the two must stay in step.
    writer.writeAlignment(8);
    writer.writeDouble(*field);
  } else if constexpr (std::is_same_v<T, bool>) {
    writer.writeByte(*field ? standard_type::kTrue : standard_type::kFalse);
  } else {
    // Stops the build when a layout uses a field type that no branch handles, instead of writing
    // it as a map.
    static_assert(std::is_same_v<T, HeadMap>);
    writer.writeByte(standard_type::kMap);
    writer.writeSize(field->size());
    for (const auto& [key, value] : *field) {
      writeText(key, writer);
      writeText(value, writer);
    }
  }
}

template <typename Record>
void writeRecord(const Record& record, ByteStreamWriter& writer, int depth) {
  using Layout = RecordLayout<Record>;
  // The reader counts fields one level below the record and head entries two.
  if (depth + 2 > channels::StandardCodecSerializer::kMaxDepth)
    throw EncodeError("record nested too deep to be read back");
  // The depth check comes before this first byte, so a refused record leaves nothing of itself in
  // the writer.
  writer.writeByte(Layout::kTag);
  writer.writeByte(standard_type::kList);
  writer.writeSize(kFieldCount<Record>);
  // The comma fold runs strictly left to right, which is what makes the tuple order the byte
  // order.
  std::apply([&](const auto&... f) { (writeField(record.*(f.member), writer), ...); },
             Layout::kFields);
}

// Names a type byte for error texts. The record test looks only at the two end tags, so it relies
// on the record tags forming one unbroken range.
const char* kindOfType(uint8_t type) {
  if (const char* name = standard_type::name(type)) return name;
  return type >= kBaseCommandTag && type <= kUserTag ? "record" : "an unknown type";
}

// The index counts from zero, so a bad first field of BaseCommand is reported as "BaseCommand
// field 0 (seq)". Being noreturn, it lets callers carry on as if the type had matched.
template <typename Record, typename T>
[[noreturn]] void wrongKind(const Field<Record, T>& field, size_t index, const char* expected,
                            uint8_t got) {
  throw DecodeError(std::string(RecordLayout<Record>::kName) + " field " + std::to_string(index) +
                    " (" + field.name + ") must be " + expected + ", not " + kindOfType(got));
}

// Head maps up to this size look for repeated keys by a plain scan.
constexpr size_t kLinearHeads = 16;

// Reads one field straight from the bytes: fields hold only scalars, texts and
// text maps, so no intermediate value is built.
template <typename Record, typename T>
void readField(Record& record, const Field<Record, T>& field, size_t index,
               ByteStreamReader& reader) {
  uint8_t type = reader.readByte();
  // The record is newly built, so returning here leaves the field absent.
  if (type == standard_type::kNull) return;
  std::optional<T>& out = record.*(field.member);
  if constexpr (std::is_same_v<T, std::string>) {
    if (type != standard_type::kString) wrongKind(field, index, "a string", type);
    // Copied into an owned string, since the record outlives the read of the message.
    out = std::string(reader.readStringBody());
  } else if constexpr (std::is_same_v<T, int64_t>) {
    if (type == standard_type::kInt32) {
      out = reader.readInt32();
    } else if (type == standard_type::kInt64) {
      out = reader.readInt64();
    } else {
      wrongKind(field, index, "an integer", type);
    }
  } else if constexpr (std::is_same_v<T, double>) {
    if (type != standard_type::kFloat64) wrongKind(field, index, "a 64-bit float", type);
    reader.readAlignment(8);
    out = reader.readDouble();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (type != standard_type::kTrue && type != standard_type::kFalse)
      wrongKind(field, index, "a boolean", type);
    // A boolean has no body: the type byte itself is the value.
    out = type == standard_type::kTrue;
  } else {
    static_assert(std::is_same_v<T, HeadMap>);
    if (type != standard_type::kMap) wrongKind(field, index, "a map of strings", type);
    size_t n = reader.readSize();
    // Each entry needs at least a type byte for its key and one for its value, so with 10 bytes
    // left a count of 6 is impossible. Dividing the remainder avoids the overflow that doubling n
    // could bring.
    if (n > reader.remaining() / 2)
      throw DecodeError("map of " + std::to_string(n) +
                        " entries runs past the end of the message");
    // What is reserved up front is never more memory than the bytes still to read: a count
    // the entries do not follow costs nothing, and real entries grow the storage as they come.
    auto reservable = [&reader, n](size_t entryBytes) {
      // With 1000 bytes left, a count of 500 and entries of 64 bytes, room for min(500, 15) = 15
      // is reserved.
      return std::min(n, reader.remaining() / entryBytes);
    };
    auto readEntry = [&]() {
      uint8_t keyType = reader.readByte();
      if (keyType != standard_type::kString) wrongKind(field, index, "a map of strings", keyType);
      std::string_view key = reader.readStringBody();
      uint8_t valueType = reader.readByte();
      if (valueType != standard_type::kString)
        wrongKind(field, index, "a map of strings", valueType);
      // Both halves are views into the message bytes; whoever keeps them must copy them before
      // those bytes go away.
      return std::pair(key, reader.readStringBody());
    };
    // A repeated key keeps its first place and its last value, as HeadMap::set
    // gives; large maps find repeats through an index instead of a scan, under
    // the process's keyed hash so that chosen keys cannot share one bucket.
    HeadMap& heads = out.emplace();
    // The map has been emplaced by now, so a count of zero gives a present but empty map, distinct
    // from the absent field that a null gives.
    heads.reserve(reservable(sizeof(HeadMap::Entry)));
    if (n <= kLinearHeads) {
      for (size_t i = 0; i < n; ++i) {
        auto [key, value] = readEntry();
        heads.set(std::string(key), std::string(value));
      }
      return;
    }
    // Repeats are settled on views first, so that texts are copied into the map once, after the
    // last value of each key is known.
    std::vector<std::pair<std::string_view, std::string_view>> entries;
    entries.reserve(reservable(sizeof(entries[0])));
    std::unordered_map<std::string_view, size_t, sip_hash::TextHash> positions;
    for (size_t i = 0; i < n; ++i) {
      auto entry = readEntry();
      // entries.size() is the index the new entry is about to get. For a=1, b=2, a=3 the third
      // entry finds position 0 and overwrites its value, leaving a=3, b=2.
      auto [it, added] = positions.try_emplace(entry.first, entries.size());
      if (added) {
        entries.push_back(entry);
      } else {
        entries[it->second].second = entry.second;
      }
    }
    // The keys are unique by now, so appending needs no further search for repeats.
    for (const auto& [key, value] : entries) heads.append(std::string(key), std::string(value));
  }
}

}  // namespace

const HostApiCodecSerializer& HostApiCodecSerializer::instance() {
  static const HostApiCodecSerializer serializer;
  return serializer;
}

EncodableValue HostApiCodecSerializer::readValueOfType(uint8_t type, ByteStreamReader& reader,
                                                       int depth) const {
  // The argument is an empty type_identity that only carries the record type, so one body serves
  // all five records. The tag byte has already been consumed; the list marker comes next.
  auto read = [&](auto tag) -> EncodableValue {
    using Record = typename decltype(tag)::type;
    using Layout = RecordLayout<Record>;
    if (reader.readByte() != standard_type::kList)
      throw DecodeError(std::string(Layout::kName) + " (type " + std::to_string(Layout::kTag) +
                        ") is not followed by a list");
    size_t count = reader.readSize();
    // Every element takes at least its type byte, so a count above the bytes left cannot be honest
    // and is refused before anything is built.
    if (count > reader.remaining())
      throw DecodeError(std::string(Layout::kName) + " of " + std::to_string(count) +
                        " fields runs past the end of the message");
    // Fields sit one level below the record, a head map's entries two.
    if (depth + 2 > kMaxDepth)
      throw DecodeError("values nested deeper than " + std::to_string(kMaxDepth) + " levels");
    // Built in place: records are too large for the value's inline storage.
    std::any holder(std::in_place_type<Record>);
    // The pointer form of any_cast gives null only on a type mismatch, which cannot occur as the
    // holder was just made with this type. The reference must not be used once the holder is moved
    // below.
    Record& record = *std::any_cast<Record>(&holder);
    size_t index = 0;
    // A shorter list leaves the remaining fields absent; extra elements are read and dropped.
    auto readOne = [&](const auto& field) {
      // A BaseCommand list of 5 fills seq to version and leaves the last three fields absent;
      // index still advances for each of them.
      if (index < count) readField(record, field, index, reader);
      ++index;
    };
    std::apply([&](const auto&... f) { (readOne(f), ...); }, Layout::kFields);
    // Surplus elements have to be consumed, or the next value would be read from the middle of
    // this list. A BaseCommand list of 10 drops elements 8 and 9.
    for (; index < count; ++index) readNested(reader, depth + 1);
    return channels::CustomEncodableValue(std::move(holder));
  };
  switch (type) {
    case kBaseCommandTag:
      return read(std::type_identity<BaseCommand>());
    case kBaseResponseTag:
      return read(std::type_identity<BaseResponse>());
    case kFront2NAMessageTag:
      return read(std::type_identity<Front2NAMessage>());
    case kNA2FrontMessageTag:
      return read(std::type_identity<NA2FrontMessage>());
    case kUserTag:
      return read(std::type_identity<User>());
    default:
      // Reached with the type byte already consumed, so the byte is passed along for the base to
      // decode.
      return StandardCodecSerializer::readValueOfType(type, reader, depth);
  }
}

// get yields null unless the value holds exactly that type, so at most one line matches and their
// order does not matter. A new record type needs a line here as well as a case in readValueOfType.
void HostApiCodecSerializer::writeCustomValue(const channels::CustomEncodableValue& value,
                                              ByteStreamWriter& writer, int depth) const {
  if (const auto* r = value.get<BaseCommand>()) return writeRecord(*r, writer, depth);
  if (const auto* r = value.get<BaseResponse>()) return writeRecord(*r, writer, depth);
  if (const auto* r = value.get<Front2NAMessage>()) return writeRecord(*r, writer, depth);
  if (const auto* r = value.get<NA2FrontMessage>()) return writeRecord(*r, writer, depth);
  if (const auto* r = value.get<User>()) return writeRecord(*r, writer, depth);
  StandardCodecSerializer::writeCustomValue(value, writer, depth);
}

const channels::StandardMessageCodec& codec() {
  // The serializer's own static is finished while this one is being built, so it is also destroyed
  // later than the codec that uses it.
  static const channels::StandardMessageCodec instance(HostApiCodecSerializer::instance());
  return instance;
}

}  // namespace host_api
