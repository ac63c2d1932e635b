/*
 * Joins the per-API reader and writer templates to the shared record serializer and builds the
 * codecs the channels use. Api2Host and Api2Front each get a codec over their own reader-writer,
 * while the other three getters return the same standard codec object.
 */
#include "plugins/domain_module/record_codec.h"

namespace domain_module {

using channels::EncodableValue;

template <typename Api>
EncodableValue RecordCodecReader<Api>::readValue() {
  return readerWriter_->readValue(reader_);
}

template <typename Api>
EncodableValue RecordCodecReader<Api>::readValueOfType(uint8_t type) {
  return readerWriter_->readValueOfType(type, reader_, 0);
}

template <typename Api>
void RecordCodecWriter<Api>::writeValue(const EncodableValue& value) {
  readerWriter_->writeValue(value, writer_);
}

// The template bodies above are visible only here, so these lines supply the code the header's
// extern template declarations rely on.
template class RecordCodecReader<Api2HostCodec>;
template class RecordCodecWriter<Api2HostCodec>;
template class RecordCodecReader<Api2FrontCodec>;
template class RecordCodecWriter<Api2FrontCodec>;

const channels::StandardMessageCodec& Api2HostGetCodec() {
  // Must come before the codec built on it: statics die in reverse order, so it also outlives the
  // codec.
  static const Api2HostCodecReaderWriter readerWriter;
  static const channels::StandardMessageCodec codec(readerWriter);
  return codec;
}

const channels::StandardMessageCodec& Api2FrontGetCodec() {
  static const Api2FrontCodecReaderWriter readerWriter;
  static const channels::StandardMessageCodec codec(readerWriter);
  return codec;
}

namespace {
const channels::StandardMessageCodec& standardCodec() {
  static const channels::StandardMessageCodec codec;
  return codec;
}
}  // namespace

const channels::StandardMessageCodec& ZelkMeetingMainHostApiGetCodec() { return standardCodec(); }
const channels::StandardMessageCodec& ZelkMeetingMainFrontApiGetCodec() { return standardCodec(); }
const channels::StandardMessageCodec& ARSettingHostApiGetCodec() { return standardCodec(); }

}  // namespace domain_module
