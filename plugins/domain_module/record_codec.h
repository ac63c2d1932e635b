#pragma once
// The record codecs of the Api2Host and Api2Front channels and the codec
// getters of all five host APIs. The record format itself is the shared
// host-API codec; the types here are its reader, writer and reader-writer as
// the host sees them, one set per API.
#include <cstddef>
#include <cstdint>

#include "app/services/host_api/host_api_codec.h"
#include "platform/channels/standard_codec.h"
#include "plugins/domain_module/domain_module_export.h"

namespace domain_module {

template <typename Api>
class RecordCodecReaderWriter;

// A record-aware reader over a block of data.
template <typename Api>
class DOMAIN_MODULE_EXPORT RecordCodecReader {
 public:
  RecordCodecReader(const RecordCodecReaderWriter<Api>& readerWriter, const uint8_t* data,
                    size_t size)
      : readerWriter_(&readerWriter), reader_(data, size) {}
  channels::EncodableValue readValue();
  uint8_t readByte() { return reader_.readByte(); }
  // The value of a type byte that was just read: a record for 128 to 132,
  // else a standard value.
  channels::EncodableValue readValueOfType(uint8_t type);
  size_t remaining() const { return reader_.remaining(); }

 private:
  const RecordCodecReaderWriter<Api>* readerWriter_;
  channels::ByteStreamReader reader_;
};

// A record-aware writer appending to a block of data.
template <typename Api>
class DOMAIN_MODULE_EXPORT RecordCodecWriter {
 public:
  RecordCodecWriter(const RecordCodecReaderWriter<Api>& readerWriter, channels::ByteBuffer* data)
      : readerWriter_(&readerWriter), writer_(data) {}
  // A record (or a type derived from one) as its tag and field list; anything
  // else as the standard codec writes it.
  void writeValue(const channels::EncodableValue& value);

 private:
  const RecordCodecReaderWriter<Api>* readerWriter_;
  channels::ByteStreamWriter writer_;
};

template <typename Api>
class DOMAIN_MODULE_EXPORT RecordCodecReaderWriter : public host_api::HostApiCodecSerializer {
 public:
  RecordCodecReader<Api> readerWithData(const uint8_t* data, size_t size) const {
    return RecordCodecReader<Api>(*this, data, size);
  }
  RecordCodecWriter<Api> writerWithData(channels::ByteBuffer* data) const {
    return RecordCodecWriter<Api>(*this, data);
  }

 private:
  friend class RecordCodecReader<Api>;
};

struct DOMAIN_MODULE_EXPORT Api2HostCodec {};
struct DOMAIN_MODULE_EXPORT Api2FrontCodec {};

using Api2HostCodecReader = RecordCodecReader<Api2HostCodec>;
using Api2HostCodecWriter = RecordCodecWriter<Api2HostCodec>;
using Api2HostCodecReaderWriter = RecordCodecReaderWriter<Api2HostCodec>;
using Api2FrontCodecReader = RecordCodecReader<Api2FrontCodec>;
using Api2FrontCodecWriter = RecordCodecWriter<Api2FrontCodec>;
using Api2FrontCodecReaderWriter = RecordCodecReaderWriter<Api2FrontCodec>;

extern template class RecordCodecReader<Api2HostCodec>;
extern template class RecordCodecWriter<Api2HostCodec>;
extern template class RecordCodecReader<Api2FrontCodec>;
extern template class RecordCodecWriter<Api2FrontCodec>;

// Each made once, on first use from any thread, and valid for the life of the process.
DOMAIN_MODULE_EXPORT const channels::StandardMessageCodec& Api2HostGetCodec();
DOMAIN_MODULE_EXPORT const channels::StandardMessageCodec& Api2FrontGetCodec();
// The meeting and AR-setting channels carry no records: the standard codec.
DOMAIN_MODULE_EXPORT const channels::StandardMessageCodec& ZelkMeetingMainHostApiGetCodec();
DOMAIN_MODULE_EXPORT const channels::StandardMessageCodec& ZelkMeetingMainFrontApiGetCodec();
DOMAIN_MODULE_EXPORT const channels::StandardMessageCodec& ARSettingHostApiGetCodec();

}  // namespace domain_module
