#pragma once
// The record codec of the host-API channels: the standard codec plus the five
// records under the type bytes 128 to 132, each written as the list of its
// fields in order. Records travel as CustomEncodableValue holding the struct.
#include <type_traits>
#include <utility>

#include "app/services/host_api/host_api_records.h"
#include "platform/channels/method_channel.h"
#include "platform/channels/standard_codec.h"

namespace host_api {

inline constexpr uint8_t kBaseCommandTag = 128;
inline constexpr uint8_t kBaseResponseTag = 129;
inline constexpr uint8_t kFront2NAMessageTag = 130;
inline constexpr uint8_t kNA2FrontMessageTag = 131;
inline constexpr uint8_t kUserTag = 132;

class HostApiCodecSerializer : public channels::StandardCodecSerializer {
 public:
  static const HostApiCodecSerializer& instance();

 protected:
  channels::EncodableValue readValueOfType(uint8_t type, channels::ByteStreamReader& reader,
                                           int depth) const override;
  void writeCustomValue(const channels::CustomEncodableValue& value,
                        channels::ByteStreamWriter& writer, int depth) const override;
};

// The codec of the Api2Host and Api2Front channels.
const channels::StandardMessageCodec& codec();

// A type derived from a record travels as that record, with its fields only;
// the first base that matches wins, in the order of the type bytes.
template <typename Record>
channels::EncodableValue wrap(Record record) {
  if constexpr (std::is_base_of_v<BaseCommand, Record>) {
    return channels::CustomEncodableValue(BaseCommand(std::move(record)));
  } else if constexpr (std::is_base_of_v<BaseResponse, Record>) {
    return channels::CustomEncodableValue(BaseResponse(std::move(record)));
  } else if constexpr (std::is_base_of_v<Front2NAMessage, Record>) {
    return channels::CustomEncodableValue(Front2NAMessage(std::move(record)));
  } else if constexpr (std::is_base_of_v<NA2FrontMessage, Record>) {
    return channels::CustomEncodableValue(NA2FrontMessage(std::move(record)));
  } else if constexpr (std::is_base_of_v<User, Record>) {
    return channels::CustomEncodableValue(User(std::move(record)));
  } else {
    return channels::CustomEncodableValue(std::move(record));
  }
}
// The record held by a value, or null when it holds something else.
template <typename Record>
const Record* unwrap(const channels::EncodableValue& value) {
  const auto* custom = value.getIf<channels::CustomEncodableValue>();
  return custom ? custom->get<Record>() : nullptr;
}

}  // namespace host_api
