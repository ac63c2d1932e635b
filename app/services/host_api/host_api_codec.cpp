#include "app/services/host_api/host_api_codec.h"

#include <cstddef>
#include <limits>
#include <string>
#include <tuple>
#include <typeinfo>
#include <utility>

namespace host_api {

using channels::ByteStreamReader;
using channels::ByteStreamWriter;
using channels::DecodeError;
using channels::EncodableMap;
using channels::EncodableValue;
using channels::EncodeError;
namespace standard_type = channels::standard_type;

namespace {

template <typename Record, typename T>
struct Field {
  const char* name;
  std::optional<T> Record::*member;
};

template <typename Record>
struct RecordLayout;

template <>
struct RecordLayout<BaseCommand> {
  static constexpr uint8_t kTag = kBaseCommandTag;
  static constexpr const char* kName = "BaseCommand";
  using R = BaseCommand;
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

template <typename Record>
constexpr size_t kFieldCount = std::tuple_size_v<decltype(RecordLayout<Record>::kFields)>;

static_assert(kFieldCount<BaseCommand> == 8);
static_assert(kFieldCount<BaseResponse> == 11);
static_assert(kFieldCount<Front2NAMessage> == 3);
static_assert(kFieldCount<NA2FrontMessage> == 2);
static_assert(kFieldCount<User> == 19);

void writeText(const std::string& s, ByteStreamWriter& writer) {
  writer.writeByte(standard_type::kString);
  writer.writeSize(s.size());
  writer.writeBytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// Integers take the narrowest standard form, as the peers' own codecs write them.
void writeInteger(int64_t v, ByteStreamWriter& writer) {
  if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
    writer.writeByte(standard_type::kInt32);
    writer.writeInt32(static_cast<int32_t>(v));
  } else {
    writer.writeByte(standard_type::kInt64);
    writer.writeInt64(v);
  }
}

template <typename T>
void writeField(const std::optional<T>& field, ByteStreamWriter& writer, int depth) {
  if (!field) {
    writer.writeByte(standard_type::kNull);
  } else if constexpr (std::is_same_v<T, std::string>) {
    writeText(*field, writer);
  } else if constexpr (std::is_same_v<T, int64_t>) {
    writeInteger(*field, writer);
  } else if constexpr (std::is_same_v<T, double>) {
    writer.writeByte(standard_type::kFloat64);
    writer.writeAlignment(8);
    writer.writeDouble(*field);
  } else if constexpr (std::is_same_v<T, bool>) {
    writer.writeByte(*field ? standard_type::kTrue : standard_type::kFalse);
  } else {
    static_assert(std::is_same_v<T, HeadMap>);
    if (depth + 1 > channels::StandardCodecSerializer::kMaxDepth)
      throw EncodeError("record nested too deep to be read back");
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
  // The fields sit one level below the record, as the reader counts them.
  if (depth + 1 > channels::StandardCodecSerializer::kMaxDepth)
    throw EncodeError("record nested too deep to be read back");
  writer.writeByte(Layout::kTag);
  writer.writeByte(standard_type::kList);
  writer.writeSize(kFieldCount<Record>);
  std::apply([&](const auto&... f) { (writeField(record.*(f.member), writer, depth + 1), ...); },
             Layout::kFields);
}

const char* kindName(const EncodableValue& v) {
  static constexpr const char* kNames[] = {
      "null",         "boolean",      "int32",       "int64",        "float64",
      "string",       "uint8 list",   "int32 list",  "int64 list",   "float64 list",
      "list",         "map",          "float32 list", "record"};
  static_assert(std::size(kNames) == std::variant_size_v<channels::EncodableVariant>);
  return kNames[v.index()];
}

template <typename Record, typename T>
[[noreturn]] void wrongKind(const Field<Record, T>& field, size_t index, const char* expected,
                            const EncodableValue& got) {
  throw DecodeError(std::string(RecordLayout<Record>::kName) + " field " + std::to_string(index) +
                    " (" + field.name + ") must be " + expected + ", not " + kindName(got));
}

template <typename Record, typename T>
void assignField(Record& record, const Field<Record, T>& field, size_t index,
                 EncodableValue value) {
  if (value.isNull()) return;
  std::optional<T>& out = record.*(field.member);
  if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is<std::string>()) wrongKind(field, index, "a string", value);
    out = std::move(value.as<std::string>());
  } else if constexpr (std::is_same_v<T, int64_t>) {
    if (value.is<int32_t>()) {
      out = value.as<int32_t>();
    } else if (value.is<int64_t>()) {
      out = value.as<int64_t>();
    } else {
      wrongKind(field, index, "an integer", value);
    }
  } else if constexpr (std::is_same_v<T, double>) {
    if (!value.is<double>()) wrongKind(field, index, "a 64-bit float", value);
    out = value.as<double>();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.is<bool>()) wrongKind(field, index, "a boolean", value);
    out = value.as<bool>();
  } else {
    static_assert(std::is_same_v<T, HeadMap>);
    if (!value.is<EncodableMap>()) wrongKind(field, index, "a map of strings", value);
    HeadMap heads;
    for (EncodableMap::Entry& entry : value.as<EncodableMap>()) {
      const EncodableValue& key = entry.first;
      EncodableValue& v = entry.second;
      if (!key.is<std::string>() || !v.is<std::string>())
        wrongKind(field, index, "a map of strings", key.is<std::string>() ? v : key);
      heads.set(key.as<std::string>(), std::move(v.as<std::string>()));
    }
    out = std::move(heads);
  }
}

}  // namespace

const HostApiCodecSerializer& HostApiCodecSerializer::instance() {
  static const HostApiCodecSerializer serializer;
  return serializer;
}

EncodableValue HostApiCodecSerializer::readValueOfType(uint8_t type, ByteStreamReader& reader,
                                                       int depth) const {
  auto read = [&](auto tag) -> EncodableValue {
    using Record = typename decltype(tag)::type;
    using Layout = RecordLayout<Record>;
    if (reader.readByte() != standard_type::kList)
      throw DecodeError(std::string(Layout::kName) + " (type " + std::to_string(Layout::kTag) +
                        ") is not followed by a list");
    size_t count = reader.readSize();
    if (count > reader.remaining())
      throw DecodeError(std::string(Layout::kName) + " of " + std::to_string(count) +
                        " fields runs past the end of the message");
    Record record;
    size_t index = 0;
    // A shorter list leaves the remaining fields absent; extra elements are read and dropped.
    auto readField = [&](const auto& field) {
      if (index < count) assignField(record, field, index, readNested(reader, depth + 1));
      ++index;
    };
    std::apply([&](const auto&... f) { (readField(f), ...); }, Layout::kFields);
    for (; index < count; ++index) readNested(reader, depth + 1);
    return channels::CustomEncodableValue(std::move(record));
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
      return StandardCodecSerializer::readValueOfType(type, reader, depth);
  }
}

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
  static const channels::StandardMessageCodec instance(HostApiCodecSerializer::instance());
  return instance;
}

}  // namespace host_api
