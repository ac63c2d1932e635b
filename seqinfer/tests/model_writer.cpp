/*
 * Collects buffers, tensors, operators and subgraphs as plain specs and turns them into the bytes
 * of a model file. The add calls only append, so an item's position in its list becomes its
 * position in the file. Nothing is serialised until description() walks the lists, while
 * external_data() gathers the weights kept outside the description. build() joins the two through
 * wrap(), and write() stores the result; these are const, so a writer can be built repeatedly or
 * extended between builds.
 */
#include "model_writer.h"

#include <cstring>
#include <fstream>

#include "seqinfer/core/model_generated.h"

namespace seqinfer_test {
namespace fb = zur_eredi::mobile::fb;
namespace {

// FlatBuffers forbids creating a string or vector while a table is open, so each attribute's
// children are finished before its table. The scalar fields are passed whatever the type.
flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<fb::AttributeDef>>> attrs_of(
    flatbuffers::FlatBufferBuilder& b, const std::vector<AttrSpec>& attrs) {
  std::vector<flatbuffers::Offset<fb::AttributeDef>> out;
  for (const auto& a : attrs) {
    auto name = b.CreateString(a.name);
    // Just the payload matching the type code is serialised; a zero offset leaves the field out of
    // the table. Type 5, for example, writes the name and the int vector but no string, float or
    // string-list field.
    auto s = a.type == 3 ? b.CreateString(a.s) : 0;
    auto fs = a.type == 4 ? b.CreateVector(a.fs) : 0;
    auto is = a.type == 5 ? b.CreateVector(a.is) : 0;
    auto ss = a.type == 6 ? b.CreateVectorOfStrings(a.ss) : 0;
    out.push_back(fb::CreateAttributeDef(b, name, a.type, a.f, a.i, s, fs, is, ss));
  }
  return b.CreateVector(out);
}

// Plain sum of unsigned bytes, wrapping modulo 2^32; an empty range gives 0.
uint32_t byte_sum(const uint8_t* p, size_t n) {
  uint32_t s = 0;
  for (size_t i = 0; i < n; ++i) s += p[i];
  return s;
}

// Copies the object's memory as it lies, so integers land in the host's byte order.
void put(std::vector<uint8_t>& out, const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  out.insert(out.end(), b, b + n);
}

}  // namespace

int ModelWriter::add_inline_buffer(std::vector<uint8_t> bytes) {
  buffers_.push_back({std::move(bytes), false});
  return static_cast<int>(buffers_.size()) - 1;
}
int ModelWriter::add_external_buffer(std::vector<uint8_t> bytes) {
  buffers_.push_back({std::move(bytes), true});
  return static_cast<int>(buffers_.size()) - 1;
}
int ModelWriter::add_empty_buffer() {
  buffers_.push_back({{}, false});
  return static_cast<int>(buffers_.size()) - 1;
}

// The buffer number is stored unconverted. With inline, empty and inline buffers added in turn,
// the last add returns 2, yet it is number 1 among those carrying data.
int ModelWriter::add_tensor(std::string name, std::vector<int32_t> dims, uint8_t data_type,
                            int32_t buffer, int stored_type, uint8_t quant_type) {
  tensors_.push_back(
      {std::move(name), std::move(dims), data_type, buffer, stored_type, quant_type});
  return static_cast<int>(tensors_.size()) - 1;
}

void ModelWriter::add_operator(std::string name, std::string type, std::vector<int32_t> inputs,
                               std::vector<int32_t> outputs, uint8_t activation,
                               std::vector<AttrSpec> attrs) {
  ops_.push_back({std::move(name), std::move(type), std::move(inputs), std::move(outputs),
                  activation, std::move(attrs)});
}

void ModelWriter::add_subgraph(std::string name, std::string type, std::vector<int32_t> ops) {
  subgraphs_.push_back({std::move(name), std::move(type), std::move(ops)});
}

std::vector<uint8_t> ModelWriter::description() const {
  flatbuffers::FlatBufferBuilder b;
  std::vector<flatbuffers::Offset<fb::TensorDef>> tensors;
  for (const auto& t : tensors_) {
    auto dims = b.CreateVector(t.dims);
    auto name = b.CreateString(t.name);
    flatbuffers::Offset<fb::QuantizationDef> q = 0;
    // Stored type 0 still writes a table; below zero the offset stays 0 and the field is absent.
    if (t.stored_type >= 0)
      q = fb::CreateQuantizationDef(b, static_cast<uint8_t>(t.stored_type), t.quant_type);
    tensors.push_back(fb::CreateTensorDef(b, dims, t.data_type, name, t.buffer, q));
  }
  std::vector<flatbuffers::Offset<fb::OperatorDef>> ops;
  for (const auto& o : ops_) {
    auto name = b.CreateString(o.name);
    auto type = b.CreateString(o.type);
    auto in = b.CreateVector(o.inputs);
    auto out = b.CreateVector(o.outputs);
    auto attrs = o.attrs.empty() ? 0 : attrs_of(b, o.attrs);
    ops.push_back(fb::CreateOperatorDef(b, name, type, in, out, o.activation, attrs));
  }
  std::vector<flatbuffers::Offset<fb::BufferDef>> bufs;
  for (const auto& buf : buffers_) {
    if (buf.external) {
      // Records just the byte count, with no position, so external_data() must concatenate in this
      // same list order.
      bufs.push_back(fb::CreateBufferDef(b, 0, buf.bytes.size()));
    } else if (!buf.bytes.empty()) {
      bufs.push_back(fb::CreateBufferDef(b, b.CreateVector(buf.bytes), 0));
    } else {
      bufs.push_back(fb::CreateBufferDef(b));
    }
  }
  std::vector<flatbuffers::Offset<fb::SubGraphDef>> subs;
  for (const auto& s : subgraphs_)
    subs.push_back(fb::CreateSubGraphDef(b, b.CreateString(s.name), b.CreateString(s.type),
                                         b.CreateVector(s.ops)));
  // Tensors, inputs, outputs and operators are written even when empty, whereas empty buffers,
  // attributes and subgraphs leave their fields absent.
  auto root = fb::CreateModelDef(b, b.CreateVector(tensors), b.CreateVector(inputs_),
                                 b.CreateVector(outputs_), b.CreateVector(ops),
                                 buffers_.empty() ? 0 : b.CreateVector(bufs),
                                 model_attrs_.empty() ? 0 : attrs_of(b, model_attrs_),
                                 subgraphs_.empty() ? 0 : b.CreateVector(subs));
  b.Finish(root);
  // The builder owns its memory and frees it on return, hence the copy.
  return std::vector<uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

std::vector<uint8_t> ModelWriter::external_data() const {
  std::vector<uint8_t> out;
  for (const auto& buf : buffers_)
    if (buf.external) out.insert(out.end(), buf.bytes.begin(), buf.bytes.end());
  return out;
}

// The description is never parsed, so malformed bytes can be wrapped too. The header takes 4 + 8 +
// 4 + 8 = 24 bytes; a 300-byte description is followed by its sum at 324 and the external data at
// 328.
std::vector<uint8_t> ModelWriter::wrap(const std::vector<uint8_t>& description,
                                       const std::vector<uint8_t>& external) {
  std::vector<uint8_t> out;
  put(out, "00KT", 4);
  const uint64_t n = description.size();
  put(out, &n, 8);
  // Covers the eight size bytes alone, skipping the four before them: 300 is stored as 44 and 1,
  // giving 45.
  const uint32_t size_sum = byte_sum(out.data() + 4, 8);
  put(out, &size_sum, 4);
  const uint64_t reserved = 0;
  put(out, &reserved, 8);
  put(out, description.data(), description.size());
  const uint32_t desc_sum = byte_sum(description.data(), description.size());
  put(out, &desc_sum, 4);
  put(out, external.data(), external.size());
  return out;
}

std::vector<uint8_t> ModelWriter::build() const { return wrap(description(), external_data()); }

void ModelWriter::write(const std::string& path) const {
  const auto bytes = build();
  // The temporary stream closes at the end of this statement, so the data is flushed before
  // returning. Binary mode prevents newline translation.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> float_bytes(const std::vector<float>& v) {
  std::vector<uint8_t> out(4 * v.size());
  // An empty vector's data() may be null, which memcpy does not allow even for zero bytes.
  if (!v.empty()) std::memcpy(out.data(), v.data(), out.size());
  return out;
}

}  // namespace seqinfer_test
