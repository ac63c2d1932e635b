#pragma once
// The second-generation shape rebuilder: the features of a drawing's strokes are classified by
// a sequence model (encoder, then decoder steps under beam search), the first label of the best
// path names the shape class, and that class's builder rebuilds the outline from the strokes.
// A path less likely than rebuild_thred, or a class whose builder fails, is rebuilt by the
// default builder.
#include <memory>
#include <string>
#include <vector>

#include "rezizodivi/hwsdk/hwsdk.h"

namespace ocr_engine {
class Decode;
class OcrInfer;
class ResourceParser;
}  // namespace ocr_engine

namespace ocr_engine::geometric {

class RebuildManager;

class GraphBuilder {
 public:
  using Strokes = std::vector<std::vector<unsigned short>>;
  using RecoGraphicItem = HwRecorIntface::RecoGraphicItem;

  GraphBuilder();
  ~GraphBuilder();
  GraphBuilder(const GraphBuilder&) = delete;
  GraphBuilder& operator=(const GraphBuilder&) = delete;

  // The section of the "config" entry, the model, the decoder and the builders; -1 on any
  // failure, after which the parts made so far are released by unload or the destructor.
  int init(ResourceParser* parser, const char* section);
  // Appends one stroke's features (frames x 8 floats). Always 0.
  int accept_feats(const std::vector<float>& feats, int frames);
  // Classifies the accepted features and appends one shape to result; -1 adds nothing.
  int forward(const Strokes& strokes, RecoGraphicItem& result);
  int forward_single_mode(const Strokes& strokes, RecoGraphicItem& result);
  int forward_normal_mode(const Strokes& strokes, RecoGraphicItem& result);
  // Encodes frames x dim features into encoder_out (encoder_capacity floats) and runs the
  // decoder steps.
  int infer_forward(float* feats, int frames, int dim, float* encoder_out, long encoder_capacity);
  // Ready for the next drawing: model state, decoder, buffers and features.
  int reset();
  int unload();

  const std::vector<float>& features() const { return features_; }

 private:
  bool read_config(ResourceParser* parser, const char* section);
  void free_buffers();

  std::vector<float> features_;
  int feature_width_ = 8;
  std::unique_ptr<OcrInfer> infer_;
  std::unique_ptr<Decode> decoder_;
  std::string graph_model_;
  // The model's task is infer_type - 1; without the key the first task, 0, which the engine
  // takes (0 would ask for -1, which it refuses).
  int infer_type_ = 1;
  int beam_ = 2;
  int max_decode_step_ = 20;
  int encoder_head_dim_ = 10;
  int decoder_head_dim_ = 14;
  int sos_id_ = 2;
  int eos_id_ = 3;
  int blank_id_ = 4;
  float lp_alpha_ = 1.6f;
  int graph_label_offset_ = 5;
  float* scores_ = nullptr;
  void** state_in_ = nullptr;
  void** state_out_ = nullptr;
  int* labels_ = nullptr;
  int* parents_ = nullptr;
  float rebuild_thred_ = 0.9f;
  int rebuild_first_only_ = 0;
  int detect_fail_return_all_ = 0;
  int single_mode_ = 0;
  std::string rebuild_info_;
  std::unique_ptr<RebuildManager> rebuild_mgr_;
};

}  // namespace ocr_engine::geometric
