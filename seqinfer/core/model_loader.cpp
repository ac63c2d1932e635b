/*
 * Turns a byte source into a Model through one path: the entry points at the end wrap a file or
 * memory block in a Stream, from which kesto_load_model_from_stream reads the header and
 * description. Once the description has passed its verifier, deserializate_model copies it into
 * the Model and hands that to postprocess_model. The stream's position is shared state: external
 * weights are read from where the description's checksum ended, so nothing may read or seek in
 * between. Helpers return false, which the stream function turns into a closing report and the
 * value 1.
 */
#include "seqinfer/core/model_loader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/core/model_generated.h"
#include "seqinfer/core/model_postprocess.h"
#include "seqinfer/core/weight_decoder.h"

namespace zur_eredi {
namespace mobile {
namespace {

template <typename T>
using FbVector = flatbuffers::Vector<T>;
using AttributeList = FbVector<flatbuffers::Offset<fb::AttributeDef>>;

constexpr int kMaxDims = 5;

bool has_placeholder(const Shape& shape) {
  return std::any_of(shape._dims, shape._dims + shape._ndim, [](int32_t d) { return d < 0; });
}

// A placeholder dimension is filled before anything is sized from it: by
// the caller for a fed input, by the operator that writes an output or an
// intermediate tensor. Only stored data needs every size.
bool check_placeholders(const TensorConfig& config) {
  KESTO_CHECK_AS(!config.has_data || !has_placeholder(config.shape), "config->shape._dims[i] >= 0",
                 false);
  return true;
}

// The sum wraps modulo 2^32 and ignores byte order: a little-endian size field of 300 is the bytes
// 44, 1 and six zeros, so its checksum is 45.
uint32_t byte_sum(const uint8_t* p, uint64_t n) {
  uint32_t s = 0;
  for (uint64_t i = 0; i < n; ++i) s += p[i];
  return s;
}

}  // namespace

bool FileStream::fread(void* dst, size_t size, size_t count) {
  const size_t c = std::fread(dst, size, count, _fp);
  KESTO_CHECK(c == count, false);
  return true;
}

bool FileStream::fseek_current(int64_t offset) {
  const int ret = fseeko(_fp, offset, SEEK_CUR);
  KESTO_CHECK(ret == 0, false);
  return true;
}

// A pipe or other non-regular file, or a failing ftello or fstat, gives the maximum, which the
// loader takes as length unknown. A position past the end gives 0 rather than a negative
// difference cast to a huge count.
uint64_t FileStream::bytes_left() const {
  struct stat st;
  const off_t pos = ftello(_fp);
  if (pos < 0 || fstat(fileno(_fp), &st) != 0 || !S_ISREG(st.st_mode))
    return std::numeric_limits<uint64_t>::max();
  return st.st_size > pos ? static_cast<uint64_t>(st.st_size - pos) : 0;
}

// All or nothing: a refused read copies no bytes and leaves _buf in place. Dividing the bytes left
// avoids the overflow that size * count could have; with 10 left and size 4, 10 / 4 is 2, so a
// count of 3 is refused. Size 0 is tested first, since it would divide by zero.
bool BufferStream::fread(void* dst, size_t size, size_t count) {
  const uint64_t left = bytes_left();
  const bool fits = size == 0 || count <= left / size;
  KESTO_CHECK_AS(fits, "_buf + size * count <= _end", false);
  std::memcpy(dst, _buf, size * count);
  _buf += size * count;
  return true;
}

// The offset is compared with the distance to each end before _buf moves, so no pointer outside
// the block is formed: at byte 3 of 10, offsets from -3 to 7 pass.
bool BufferStream::fseek_current(int64_t offset) {
  // Moves within [start, end] only; an offset past either end fails.
  const int64_t before = _buf - _start;
  const int64_t after = _end - _buf;
  KESTO_CHECK_AS(offset >= -before, "_buf >= _start", false);
  KESTO_CHECK_AS(offset <= after, "_buf <= _end", false);
  _buf += offset;
  return true;
}

uint64_t BufferStream::bytes_left() const { return static_cast<uint64_t>(_end - _buf); }

// The caller owns the new stream and must delete it; the file or block behind it stays the
// caller's.
Stream* Stream::create_stream(FILE* fp) { return new FileStream(fp); }
Stream* Stream::create_stream(const void* block, size_t length) {
  return new BufferStream(block, length);
}

// Only casts the bytes to the root table, so they must have passed the verifier, and the result is
// valid only while the description is in memory.
const fb::ModelDef* parse_flatbuffer_model(const uint8_t* description, uint64_t) {
  return fb::GetModelDef(description);
}

bool deserializate_datatype(uint8_t value, KestoDataType* out) {
  KESTO_CHECK(value != 5 && value != 10 && value <= 16, false);
  *out = static_cast<KestoDataType>(value);
  return true;
}

// The type code picks the one value field that is read. A string or list field may be absent from
// the table and is tested before use. An unknown code fails without a report of its own;
// attributes added before a failure stay in the map.
bool deserializate_attributes(const AttributeList* list, AttributeMap* map) {
  for (const fb::AttributeDef* attribute : *list) {
    const std::string name = attribute->name()->str();
    bool ret;
    switch (attribute->type()) {
      case 1:
        ret = map->add_attribute<float>(name, attribute->float_value());
        break;
      case 2:
        ret = map->add_attribute<int32_t>(name, attribute->int_value());
        break;
      case 3:
        KESTO_CHECK(attribute->string_value() != nullptr, false);
        ret = map->add_attribute<std::string>(name, attribute->string_value()->str());
        break;
      case 4:
        KESTO_CHECK(attribute->floats() != nullptr, false);
        ret = map->add_attribute(
            name, std::vector<float>(attribute->floats()->begin(), attribute->floats()->end()));
        break;
      case 5:
        KESTO_CHECK(attribute->ints() != nullptr, false);
        ret = map->add_attribute(
            name, std::vector<int32_t>(attribute->ints()->begin(), attribute->ints()->end()));
        break;
      case 6: {
        KESTO_CHECK(attribute->strings() != nullptr, false);
        std::vector<std::string> v;
        for (const auto* s : *attribute->strings()) v.push_back(s->str());
        ret = map->add_attribute(name, std::move(v));
        break;
      }
      default:
        return false;
    }
    KESTO_CHECK(ret, false);
  }
  return true;
}

// A tensor's id is its position in this list, so records are appended in file order and none is
// skipped.
bool deserializate_tensors(const FbVector<flatbuffers::Offset<fb::TensorDef>>* list, Model* model) {
  for (const fb::TensorDef* def : *list) {
    auto config = std::make_unique<TensorConfig>();
    config->name = def->name()->str();
    KESTO_CHECK(def->dims()->size() <= kMaxDims, false);
    config->shape._ndim = static_cast<int32_t>(def->dims()->size());
    for (int i = 0; i < config->shape._ndim; ++i) config->shape._dims[i] = def->dims()->Get(i);
    // A negative dimension is a placeholder, whose tensor the loader checks
    // once it knows the inputs; any other shape must have a count.
    KESTO_CHECK(has_placeholder(config->shape) || config->shape.count() >= 0, false);
    if (!deserializate_datatype(def->data_type(), &config->type)) return false;
    config->buffer = def->buffer();
    if (const fb::QuantizationDef* q = def->quantization()) {
      // An unknown quantization code means none rather than an error, but the stored data type
      // beside it must still be a valid code.
      const uint8_t qt = q->type();
      config->quantization_type = (qt >= 1 && qt <= 3)
                                      ? static_cast<KestoQuantizationType>(qt)
                                      : KestoQuantizationType::NO_QUANTIZATION_TYPE;
      if (!deserializate_datatype(q->data_type(), &config->stored_type)) return false;
    }
    model->tensors.push_back(std::move(config));
  }
  return true;
}

bool deserializate_operators(const FbVector<flatbuffers::Offset<fb::OperatorDef>>* list,
                             Model* model) {
  // Indexed by the file's activation code, so the order is part of the format: code 4 gives RELU6.
  // The test against 6 below guards the seven entries and must change with them.
  static const KestoActivationType kActivation[] = {KestoActivationType::NO_ACTIVATION_TYPE,
                                                    KestoActivationType::SIGMOID,
                                                    KestoActivationType::RELU,
                                                    KestoActivationType::TANH,
                                                    KestoActivationType::RELU6,
                                                    KestoActivationType::SOFTSIGN,
                                                    KestoActivationType::SOFTMAX};
  for (const fb::OperatorDef* def : *list) {
    OperatorConfig op;
    op.name = def->name()->str();
    op.type = def->type()->str();
    op.inputs.assign(def->inputs()->begin(), def->inputs()->end());
    op.outputs.assign(def->outputs()->begin(), def->outputs()->end());
    if (def->activation() > 6) {
      KESTO_CHECK(false, false);
    }
    op.activation = kActivation[def->activation()];
    if (def->attributes() && !deserializate_attributes(def->attributes(), op.attributes.get()))
      return false;
    model->operators.push_back(std::move(op));
  }
  return true;
}

// Data comes either inline in the description, which takes no stream bytes, or from the stream,
// where the external parts lie back to back and so must be read in list order. A definition with
// neither is counted and gets no place in out: if the second of three is empty, the third lands at
// index 1.
bool deserializate_buffers(Stream* stream, const FbVector<flatbuffers::Offset<fb::BufferDef>>* list,
                           std::vector<std::shared_ptr<Buffer>>* out, uint32_t* empty_count) {
  for (const fb::BufferDef* def : *list) {
    const auto* data = def->data();
    uint64_t n;
    if (data && data->size() > 0) {
      n = data->size();
    } else if (def->size() > 0) {
      n = def->size();
      // Refused before allocating; reported as the short read it would be.
      KESTO_CHECK_AS(n <= stream->bytes_left(), stream->short_read_text(), false);
    } else {
      ++*empty_count;
      continue;
    }
    auto buf = std::make_shared<Buffer>(n);
    KESTO_CHECK(buf->ptr() != nullptr, false);
    if (data && data->size() > 0) {
      std::memcpy(buf->ptr(), data->data(), n);
    } else if (!stream->fread(buf->ptr(), 1, n)) {
      return false;
    }
    out->push_back(std::move(buf));
  }
  return true;
}

bool deserializate_subgraphs(const FbVector<flatbuffers::Offset<fb::SubGraphDef>>* list,
                             Model* model) {
  for (const fb::SubGraphDef* def : *list) {
    SubGraphConfig sg;
    sg.name = def->name()->str();
    sg.type = def->type()->str();
    if (def->operators()) sg.operators.assign(def->operators()->begin(), def->operators()->end());
    if (def->attributes() && !deserializate_attributes(def->attributes(), sg.attributes.get()))
      return false;
    model->subgraphs.push_back(std::move(sg));
  }
  return true;
}

// Needs a verified root. Tensors come first because the ids of graph inputs and outputs are
// checked against their number; buffers come before the binding loop, which looks them up.
// Operators' tensor ids are not checked here but in Operator::init, against the graph's tensors.
// On failure the model is left partly filled, and the caller resets it.
bool deserializate_model(const fb::ModelDef* root, Model* model, Stream* stream) {
  model->reset();
  if (!deserializate_tensors(root->tensors(), model)) return false;
  model->inputs.assign(root->inputs()->begin(), root->inputs()->end());
  model->outputs.assign(root->outputs()->begin(), root->outputs()->end());
  const auto tensor_count = static_cast<int64_t>(model->tensors.size());
  for (int32_t id : model->inputs) KESTO_CHECK(id >= 0 && id < tensor_count, false);
  for (int32_t id : model->outputs) KESTO_CHECK(id >= 0 && id < tensor_count, false);
  if (!deserializate_operators(root->operators(), model)) return false;
  if (root->attributes() && !deserializate_attributes(root->attributes(), model->attributes.get()))
    return false;
  if (root->buffers() &&
      !deserializate_buffers(stream, root->buffers(), &model->buffers, &model->empty_buffer_count))
    return false;
  if (root->subgraphs() && !deserializate_subgraphs(root->subgraphs(), model)) return false;
  for (size_t id = 0; id < model->tensors.size(); ++id) {
    TensorConfig* config = model->tensors[id].get();
    // The cast makes a negative index huge: -1 becomes 4294967295 and counts as no data, the same
    // as an index past the last kept buffer. The flag must be set before check_placeholders reads
    // it.
    config->has_data = static_cast<uint32_t>(config->buffer) < model->buffers.size();
    if (!check_placeholders(*config)) return false;
    if (!config->has_data) continue;
    config->tensor = std::make_shared<Tensor>(model->buffers[config->buffer], config->shape,
                                              config->type, config->quantization_type);
    if (!decode_tensor_weights(config)) return false;
  }
  return postprocess_model(model);
}

}  // namespace mobile

using mobile::Model;
using mobile::Stream;

int kesto_load_model_from_stream(Stream* stream, KestoDevice device, int, void** handle) {
  if (device != KestoDevice::CPU) {
    KESTO_REPORT("mobile library only support cpu");
    return 1;
  }
  if (!handle) {
    KESTO_REPORT("model is nullptr");
    return 1;
  }
  // Adds the general report after any specific one already made, so one bad file can give several
  // log entries.
  auto fail = [] {
    KESTO_REPORT("read model error");
    return 1;
  };
  char magic[4];
  if (!stream->fread(magic, 1, 4) || std::memcmp(magic, "00KT", 4) != 0) return fail();
  uint8_t size_bytes[8];
  uint32_t size_sum;
  if (!stream->fread(size_bytes, 1, 8) || !stream->fread(&size_sum, 4, 1)) return fail();
  if (size_sum != mobile::byte_sum(size_bytes, 8)) return fail();
  uint64_t n;
  std::memcpy(&n, size_bytes, 8);
  // The reserved bytes mean nothing: a source too short for them fails at
  // the description, after the short read of both has been reported.
  uint8_t reserved[8];
  (void)stream->fread(reserved, 1, 8);
  // The description and its checksum must fit in what the source still
  // holds: one that does not is refused before it is allocated, with the
  // report its read would give. From a source of unknown length (a pipe)
  // the description grows only as its bytes arrive, so a size that no
  // bytes follow cannot take the memory it names.
  const uint64_t left = stream->bytes_left();
  const bool bounded = left != std::numeric_limits<uint64_t>::max();
  // Testing left < 4 first keeps left - 4 from wrapping. With 100 bytes left, 4 go to the
  // checksum, so a size of 96 passes and 97 is refused.
  if (bounded && (left < 4 || n > left - 4)) {
    KESTO_REPORT("%s was not true.", stream->short_read_text());
    return fail();
  }
  // From a pipe, a size of 40000000 is read as two steps of 16777216 bytes and one of 6445568; a
  // bounded source takes a single step.
  constexpr uint64_t kUnboundedStep = uint64_t{1} << 24;
  const uint64_t step_max = bounded ? n : kUnboundedStep;
  std::vector<uint8_t> description;
  uint64_t got = 0;
  do {
    const uint64_t step = std::min(step_max, n - got);
    try {
      // A byte at least, so that even an empty description is read into memory.
      description.resize(std::max<uint64_t>(got + step, 1));
    } catch (const std::bad_alloc&) {
      return fail();
    }
    if (!stream->fread(description.data() + got, 1, step)) return fail();
    got += step;
  } while (got < n);
  uint32_t description_sum;
  if (!stream->fread(&description_sum, 4, 1)) return fail();
  if (description_sum != mobile::byte_sum(description.data(), n)) return fail();
  // Fewer bytes than the root's offset are no description.
  if (n < 4) {
    KESTO_REPORT("%s was not true.", "VerifyModelDefBuffer(verifier)");
    return fail();
  }
  flatbuffers::Verifier verifier(description.data(), n);
  // The verifier checks that offsets and vectors stay inside the description; the deserializing
  // functions then follow them without bounds checks.
  if (!mobile::fb::VerifyModelDefBuffer(verifier)) {
    KESTO_REPORT("%s was not true.", "VerifyModelDefBuffer(verifier)");
    return fail();
  }
  // The root points into description, which outlives the call below; the Model keeps copies, not
  // pointers.
  const mobile::fb::ModelDef* root = mobile::parse_flatbuffer_model(description.data(), n);
  auto model = std::make_unique<Model>();
  if (!mobile::deserializate_model(root, model.get(), stream)) {
    model->reset();
    return fail();
  }
  *handle = model.release();
  return 0;
}

// Reads from fp's current position and leaves it open, whether the load succeeds or not.
int kesto_load_model(FILE* fp, KestoDevice device, int unused, void** handle) {
  if (!fp) {
    KESTO_REPORT("fp is nullptr");
    return 1;
  }
  mobile::FileStream stream(fp);
  return kesto_load_model_from_stream(&stream, device, unused, handle);
}

int kesto_load_model_from_file(const char* path, KestoDevice, int, void** handle) {
  return kesto_load_model_from_file(path, handle);
}

// The file is opened and closed here, on success and failure alike.
int kesto_load_model_from_file(const char* path, void** handle) {
  if (!path || !*path) {
    KESTO_REPORT("filename is nullptr");
    return 1;
  }
  FILE* fp = std::fopen(path, "rb");
  if (!fp) {
    KESTO_REPORT("fp is nullptr");
    return 1;
  }
  mobile::FileStream stream(fp);
  const int ret = kesto_load_model_from_stream(&stream, KestoDevice::CPU, 0, handle);
  std::fclose(fp);
  return ret;
}

// The Model keeps no pointer into block, since BufferStream::fread copies description and weights
// out of it; the caller may free it after the return.
int kesto_load_model_from_memory(const void* block, size_t length, KestoDevice device, int unused,
                                 void** handle) {
  if (!block) {
    KESTO_REPORT("buffer is nullptr");
    return 1;
  }
  mobile::BufferStream stream(block, length);
  return kesto_load_model_from_stream(&stream, device, unused, handle);
}

}  // namespace zur_eredi
