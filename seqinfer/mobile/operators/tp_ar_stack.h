// The step the frame-level autoregressive decoders share: the frame fed back
// passes a ReLU prenet whose dropout stays on at inference (uniform tables of
// 1000 rows per layer, drawn once and reused from row 0 in every call), then
// a stack of zoneout LSTMs (blocks i, c̃, f, o; h blends with the cell rate,
// c with the output rate, the next layer reads the unblended h). Each decoder
// binds its own inputs around this and turns the top layer into a frame.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "seqinfer/core/array.h"
#include "seqinfer/core/buffer.h"
#include "seqinfer/core/operator.h"
#include "seqinfer/core/tensor.h"

namespace zur_eredi::mobile {

class TpArStack : public Operator {
 protected:
  // The stack's reports name the decoder's own source: `report_file` is
  // the source path of the class that builds on the stack (its __FILE__).
  explicit TpArStack(const char* report_file) : _report_file(report_file) {}

  // The stack's scratch vectors of one step, carved from the graph's workspace.
  struct Scratch {
    std::vector<Array<2, float>> pre;    // one per prenet layer
    std::vector<Array<2, float>> cell;   // [layer input ‖ h] per LSTM layer
    std::vector<Array<2, float>> gates;  // 4·H per layer
    std::vector<Array<2, float>> out;    // the unblended h per layer
  };

  // Reads "prenet_layer_num" and "lstm_layer_num", each checked positive
  // as it is read; false, reported, otherwise.
  bool read_layer_counts();
  // Reads "zoneout_cell" and "zoneout_outputs", then checks both lie in [0, 1).
  bool read_zoneout();
  // Binds `_prenet_layer_num` (weight, bias) pairs from input `first` on;
  // false, reported, when a weight's width is not its bias's size.
  bool bind_prenet(size_t first);
  // Binds the LSTM pairs from input `first` on, with both width checks.
  bool bind_lstm(size_t first);
  // The widths the products read that are known at set-up: weights are
  // matrices, prenet layers chain, LSTM layer i ≥ 1 reads layer i − 1 and h,
  // and layer 0 reads the prenet, `first_extra` more values (when not
  // negative) and h.
  bool check_stack(int32_t first_extra) const;
  // [1, frame] for the frame fed back, then h and c of each layer.
  bool register_states(int32_t frame);
  // Fills the tables, layer after layer and row after row, from `gen`.
  bool build_dropout_tables(std::mt19937& gen);

  // Floats the stack's scratch takes (the first layer's input lies in its
  // cell input).
  int64_t stack_floats() const;
  // Carves the scratch at `ws` and moves `ws` past it.
  void carve(float*& ws, Scratch& s) const;

  // The prenet on the fed-back frame with the current table row (wrapping
  // after the last); the row index moves on. False when a product failed.
  bool prenet(Scratch& s);
  // The prenet, then every layer on [prenet output ‖ `row` (n values)];
  // false when a product failed.
  bool step(Scratch& s, const float* row, int32_t n);
  // Runs every layer on s.cell[0], whose input part the caller filled; layer
  // i ≥ 1 reads layer i − 1's output, to which `residual` (H values, or null)
  // is added first. False when a product failed.
  bool lstm_stack(Scratch& s, const float* residual);

  // out = v × W + b, W in its re-laid storage; false when the product failed.
  bool affine(const Array<2, const float>& v, const Tensor* w, const Array<1, const float>& b,
              const Array<2, float>& out);
  // x, the output and every input at an even index (the biases, as the
  // decoders lay out their pairs) are FLOAT32; weights may be any kind the
  // products take.
  bool float32_rows_and_biases() const;
  // Transposes the prenet weights, then the LSTM weights; the AND of all.
  bool transpose_stack();

  int32_t hidden(int32_t i) const { return _bias_icfo[i].size(0) / 4; }
  int32_t prenet_width() const { return _bias_prenet[_prenet_layer_num - 1].size(0); }
  float* frame_state() const { return _states[0]->data<float>(); }

  int32_t _prenet_layer_num = 0, _lstm_layer_num = 0;
  float _dropout_rate = 0, _zoneout_cell = 0, _zoneout_outputs = 0;
  std::vector<Tensor*> _w_prenet;
  std::vector<Array<1, const float>> _bias_prenet;
  std::vector<Tensor*> _wx_wr_icfo;
  std::vector<Array<1, const float>> _bias_icfo;
  std::vector<std::shared_ptr<Buffer>> _mask_buffers;
  std::vector<Array<2, float>> _dropout_masks;
  int32_t _dropout_mask_num = 1000;
  int32_t _dropout_mask_index = 0;
  const char* _report_file;
};

// A standard normal from Marsaglia's polar method on float(r) · 2^-32
// uniforms, keeping the second value of each pair for the next draw.
class PolarNormal {
 public:
  float operator()(std::mt19937& gen);
  // Standard normals until one lies in [−2, 2].
  float truncated(std::mt19937& gen);
  void reset() { _saved = false; }

 private:
  float _value = 0;
  bool _saved = false;
};

}  // namespace zur_eredi::mobile
