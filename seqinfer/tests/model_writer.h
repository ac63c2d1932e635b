// Test-only writer of the engine's model files: builds the description with
// FlatBuffers, then the "00KT" header, checksums and external weight data.
// Every model the tests load is made here, so no sample file is needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace seqinfer_test {

struct AttrSpec {
  std::string name;
  uint8_t type = 1;
  float f = 0;
  int32_t i = 0;
  std::string s;
  std::vector<float> fs;
  std::vector<int32_t> is;
  std::vector<std::string> ss;

  static AttrSpec Int(std::string n, int32_t v) { return {std::move(n), 2, 0, v}; }
  static AttrSpec Float(std::string n, float v) { return {std::move(n), 1, v}; }
  static AttrSpec Str(std::string n, std::string v) {
    return {std::move(n), 3, 0, 0, std::move(v)};
  }
  static AttrSpec Ints(std::string n, std::vector<int32_t> v) {
    AttrSpec a{std::move(n), 5};
    a.is = std::move(v);
    return a;
  }
  static AttrSpec Floats(std::string n, std::vector<float> v) {
    AttrSpec a{std::move(n), 4};
    a.fs = std::move(v);
    return a;
  }
};

class ModelWriter {
 public:
  // Returns the buffer's index in the file's list (all buffers, with data or not).
  int add_inline_buffer(std::vector<uint8_t> bytes);
  int add_external_buffer(std::vector<uint8_t> bytes);
  int add_empty_buffer();
  // `buffer` indexes the buffers that carry data; -1 for none. A negative
  // stored type writes no quantisation table.
  int add_tensor(std::string name, std::vector<int32_t> dims, uint8_t data_type = 1,
                 int32_t buffer = -1, int stored_type = -1, uint8_t quant_type = 0);
  void add_operator(std::string name, std::string type, std::vector<int32_t> inputs,
                    std::vector<int32_t> outputs, uint8_t activation = 0,
                    std::vector<AttrSpec> attrs = {});
  void add_subgraph(std::string name, std::string type, std::vector<int32_t> ops);
  void add_model_attribute(AttrSpec a) { model_attrs_.push_back(std::move(a)); }
  void set_inputs(std::vector<int32_t> ids) { inputs_ = std::move(ids); }
  void set_outputs(std::vector<int32_t> ids) { outputs_ = std::move(ids); }

  // The FlatBuffers description alone.
  std::vector<uint8_t> description() const;
  // The whole file.
  std::vector<uint8_t> build() const;
  // Wraps any description bytes in a correct header and checksums.
  static std::vector<uint8_t> wrap(const std::vector<uint8_t>& description,
                                   const std::vector<uint8_t>& external);
  std::vector<uint8_t> external_data() const;
  void write(const std::string& path) const;

 private:
  struct Buf {
    std::vector<uint8_t> bytes;
    bool external;
  };
  struct TensorSpec {
    std::string name;
    std::vector<int32_t> dims;
    uint8_t data_type;
    int32_t buffer;
    int stored_type;
    uint8_t quant_type;
  };
  struct OpSpec {
    std::string name, type;
    std::vector<int32_t> inputs, outputs;
    uint8_t activation;
    std::vector<AttrSpec> attrs;
  };
  struct SubSpec {
    std::string name, type;
    std::vector<int32_t> ops;
  };
  std::vector<Buf> buffers_;
  std::vector<TensorSpec> tensors_;
  std::vector<OpSpec> ops_;
  std::vector<SubSpec> subgraphs_;
  std::vector<AttrSpec> model_attrs_;
  std::vector<int32_t> inputs_, outputs_;
};

// Little-endian float bytes.
std::vector<uint8_t> float_bytes(const std::vector<float>& v);

}  // namespace seqinfer_test
