// One runnable instance of a loaded model: the tensor table, activation
// buffers, operators and recurrent states built from the model, run in model
// order on named inputs or on a list of input tensors with a stream position.
// Operators hold a pointer to their graph and share its members.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "seqinfer/core/model.h"
#include "seqinfer/core/operator.h"
#include "seqinfer/core/tensor.h"
#include "seqinfer/kernels/gemm.h"

namespace zur_eredi::mobile {

enum class KestoStreamPos : int32_t { START = 0, MIDDLE = 1, END = 2, START_END = 3, NONE = 4 };

using KestoOpCallback = bool (*)(int32_t input_num, const int32_t* input_shape,
                                 const int32_t* input_shape_values, const float** input_data,
                                 int32_t& output_num, int32_t*& output_shape,
                                 int32_t*& output_shape_values, float**& output_data, void* arg);
using KestoDurationCallback = bool (*)(float* data, int32_t height, int32_t width, void* arg);
using KestoSubrnnCallback = void (*)(float* data, int32_t* ids, int32_t a, int32_t b, void* arg);

// One draw = lower + (upper - lower) * k * 2^-32 for the next 32-bit output k.
struct UniformFloat {
  float lower = 0.0f;
  float upper = 1.0f;
  float operator()(std::mt19937& g) const {
    return lower + (upper - lower) * (static_cast<float>(g()) * 2.3283064e-10f);
  }
};

// Bytes of the tensor's elements (0 for a negative count).
uint64_t tensor_bytes(const Tensor& t);
// Zeroes each state, or fills the float ones with `init` when it is not 0.
void reset_states(const std::vector<std::unique_ptr<Tensor>>& states, float init);

// A new operator of `config`, initialised on `graph` and, when `optimise`,
// optimised; null after reporting why it could not be, as `source` (a graph
// driver's name; the graph's own when null).
std::unique_ptr<Operator> make_operator(Graph* graph, const OperatorConfig& config, bool optimise,
                                        const char* create_failed = "create operator failed",
                                        const char* source = nullptr);

// The direction of arrival before a caller sets one.
constexpr float kUnsetDoa = -3.4028235e38f;

class Graph {
 public:
  Graph();
  virtual ~Graph();
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;

  virtual bool run();
  virtual bool run(KestoStreamPos pos, const std::vector<Tensor*>& inputs);
  virtual bool set_input_data(int32_t count, const char* const* names, const void* const* datas,
                              const int32_t* types, const int32_t* ranks, const int32_t* dims);
  virtual void clear_state();
  virtual bool store_state();
  virtual bool load_state();
  virtual bool decode(const int32_t* labels, void** in_states, void** out_states, float* scores,
                      int32_t* out, int32_t beam);
  virtual void get_memory_usage(uint64_t* bytes) const;

  // Builds `graph` from the model; on failure the graph is destroyed (reset).
  static bool create_graph(const Model& model, bool option, int32_t unused,
                           std::unique_ptr<Graph>& graph);

  bool store_state_to_extern(float* block, int32_t n) const;
  bool load_state_from_extern(const float* block, int32_t n);
  void free_temporary_memory();
  bool set_num_threads(uint64_t) { return true; }

  const AttributeMap* _attributes = nullptr;
  std::vector<std::shared_ptr<Buffer>> _io_buffer;
  std::vector<std::shared_ptr<Buffer>> _weight_buffers;
  std::vector<std::unique_ptr<Operator>> _operators;
  std::vector<std::shared_ptr<Tensor>> _tensors;
  std::vector<std::unique_ptr<Tensor>> _state_tensors;
  std::vector<std::unique_ptr<Tensor>> _stored_states;
  std::unique_ptr<Buffer> _workspace;
  std::unique_ptr<GemmContext> _gemm_context;
  std::unordered_map<std::string, int32_t> _tensor_ids;
  const Model* _model = nullptr;
  KestoStreamPos _stream_pos = KestoStreamPos::NONE;
  bool _is_stream_model = false;
  uint32_t _run_count = 0;
  uint32_t _stream_run_count = 0;
  uint32_t _decode_run_count = 0;
  int32_t _rnn_batch = 1;
  float _init_state = 0.0f;
  int32_t _num_heads = 0;
  int32_t _hidden_units = 0;
  int32_t _transformer_uni = 0;
  int32_t _fixed_step = 0;
  int32_t _back_off = 0;
  std::mt19937 _random_engine{5489u};
  UniformFloat _uniform;
  // One-shot: the next vocoder run starts its fed-back sample pair at zero.
  bool _sample_restart = false;
  // The keep-mask that every dropout operator of the graph draws in turn.
  std::unique_ptr<Buffer> _dropout_mask = std::make_unique<Buffer>();
  int32_t _stream_frames = 0;
  int32_t _max_stream_frames = 512;
  int32_t _stored_stream_frames = 0;
  int32_t _max_frame = 2000;
  int32_t _unfold_factor = 0;
  std::shared_ptr<Tensor> _alignment_out;
  int32_t _lm_height = 1;
  std::vector<float> _subrnn_thresholds;
  KestoSubrnnCallback _subrnn_call_back = nullptr;
  void* _subrnn_call_back_arg = nullptr;
  std::map<std::string, KestoOpCallback> _call_back_funcs;
  std::map<std::string, void*> _call_back_args;
  KestoDurationCallback _duration_call_back = nullptr;
  void* _duration_call_back_arg = nullptr;
  float _doa = kUnsetDoa;
  bool _has_doa_feat = false;
  bool _vocoder_flag = false;
  std::unique_ptr<uint8_t[]> _vocoder_extra;

 protected:
  bool run_operators(uint32_t* counter);
};

}  // namespace zur_eredi::mobile
