#pragma once
// The recogniser behind the engine's C entry points. Set-up reads one resource package and
// makes the components it supports (text recognition with its dictionaries, decoder and
// splitter, the shape rebuilder, the formula detector, the text post-processor); the engine
// mode then chooses which of them the points feed and which recognition call serves.
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "rezizodivi/hwsdk/hwsdk.h"

namespace hwsdk {
class HwFeater;
}

namespace ocr_engine {

class Decode;
class FormulaDetecter;
class OcrInfer;
class ResourceParser;
class StrokeAligner;
class StrokeSpliter;
class TextPostProcessor;
class WordParser;
struct DecodeResult;
namespace rebuild_graph {
class PointRebuild;
}  // namespace rebuild_graph
namespace geometric {
class GraphBuilder;
}

enum EngineMode { WORDRECO = 0, CHARRECO_V1 = 1, WORDRECO_V1 = 2, GRAPHREBUILD = 3, FORMULARECO = 4 };

// One candidate text of the recognition steps.
struct RecoResult {
  char16_t text[50];
  int len;
  int line_ids[50];
  int line_id_num;
  float score;
};

// A single-head candidate: its score and its vocabulary entry.
struct ScoreLabel {
  float score;
  int label;
};

// qsort order of RecoResult: highest score first.
int cmp_reco_result(const void* a, const void* b);

class Detecter : public HwRecorIntface {
 public:
  Detecter();
  ~Detecter() override;
  Detecter(const Detecter&) = delete;
  Detecter& operator=(const Detecter&) = delete;

  bool load_model(const char* path) override;
  bool load_model(const unsigned char* data, unsigned long size) override;
  bool unload_model() override;
  bool enabel() const override { return _enabled; }
  std::string code_version() const override { return "25.1.53.210"; }
  std::string model_version() const override { return _model_version; }
  bool set_engine_mode(int mode) override;
  bool set_points_type(int type) override;
  bool input_points(const unsigned short* points) override;
  bool clear_points() override;
  bool append_points(const unsigned short* points) override;
  int reco_wenzi_v1(RecoHzItem* results, unsigned int max_num) override;
  int reco_wenzi_v1_c(HwRecoResult* results, unsigned int max_num) override;
  bool reco_wenzi(RecoHzItem* result) override;
  bool reco_graphic(RecoGraphicItem& result) override;
  bool reco_formula(std::u16string& result) override;

  // Set-up from an open package; with a file, the recognition model is read from it instead of
  // the package's "ocr_model". 0 or -1.
  int init(ResourceParser* parser, FILE* model_file);
  int reset();
  int clear();

  // The text recognition steps, public for their tests.
  int forward(float* feats, int frames, int dim);
  int forward_v1(float* feats, int frames, int dim);
  int sort_single_head_result();
  int process_results_multi_head();
  int process_results_single_head();
  int process_results_mix_single_multi_head(RecoResult* out, unsigned int& max_num);
  static int process_line_results_id(int* ids, int count);
  int reco_wenzi_v1_process(unsigned int max_num);

  int engine_mode() const { return _engine_mode; }
  int points_type() const { return _points_type; }
  int reco_type() const { return _reco_type; }
  int max_results_num() const { return _max_results_num; }
  int pool_size() const { return _single_head_pool_size; }
  const std::vector<std::vector<unsigned short>>& strokes() const { return _strokes; }
  bool has_graph_rebuilder() const { return _point_rebuilder || _point_rebuilder_v2; }
  bool has_first_generation_rebuilder() const { return _point_rebuilder != nullptr; }
  bool has_stroke_spliter() const { return _stroke_spliter != nullptr; }
  bool has_formula_detecter() const { return _formula_detecter != nullptr; }
  bool has_text_post_processor() const { return _text_post_processor != nullptr; }
  // The recognition steps' lists, for their tests.
  const RecoResult* multi_head_results(int& count) const {
    count = _multi_head_num;
    return _multi_head_results;
  }
  const RecoResult* single_head_results(int& count) const {
    count = _single_head_num;
    return _single_head_results;
  }
  RecoResult* merged_results() { return _merged_results; }
  const ScoreLabel* single_head_pool() const { return _single_head_pool; }
  float* single_head_output() { return _single_head_out; }
  // Sets the merge settings, for the tests of the merge step.
  void set_merge_settings(int reco_type, int collect_mode, int sort_mode, int extra_word_id_offset);
  // Puts results into the head lists as the recognition steps would, for the merge tests.
  void set_head_results(const std::vector<RecoResult>& multi, const std::vector<RecoResult>& single);

 private:
  bool read_settings(ResourceParser* parser);
  bool allocate_buffers();
  bool reallocate_result_lists(int max_num);
  void free_buffers();
  void restore_defaults();
  void delete_components();
  bool has_components() const;
  int sorted_if(RecoResult* list, int count, bool sort);
  // Appends a result to list (cut to 49 units); false for an empty text.
  static bool add_result(RecoResult* list, int& count, int capacity, const std::u16string& text,
                         const std::vector<int>& line_ids, float score);
  bool stream_to_consumer();

  int _engine_mode = WORDRECO;
  int _points_type = 0;

  int _beam = -1;
  float _lp_alpha = 0.0f;
  int _sos_id = -1;
  int _eos_id = -1;
  int _decoder_head_num = -1;
  int _single_head_dim = -1;
  int _multi_head_dim = -1;
  int _line_id_head_dim = -1;
  int _max_decode_step = -1;
  int _reco_type = 0;
  int _fe_bz2feat_norm_val = -1;
  int _fe_bz2feat_need_clip = 1;
  int _feat_normalization_type = -1;
  int _single_head_pool_size_base = 0;
  int _single_head_pool_size = -1;
  int _multi_result_collect_mode = 0;
  int _result_sort_mode = 1;
  int _extra_word_id_offset = -1;
  float _single_head_score_thre = -1.0f;
  int _max_results_num = -1;

  bool _enabled = false;
  std::string _model_version;

  std::unique_ptr<WordParser> _word_parser;
  std::unique_ptr<Decode> _decoder;
  std::unique_ptr<hwsdk::HwFeater> _feater;
  std::unique_ptr<OcrInfer> _zur_eredi;
  std::unique_ptr<StrokeSpliter> _stroke_spliter;
  std::unique_ptr<StrokeAligner> _stroke_aligner;
  std::unique_ptr<rebuild_graph::PointRebuild> _point_rebuilder;
  std::unique_ptr<geometric::GraphBuilder> _point_rebuilder_v2;
  std::unique_ptr<FormulaDetecter> _formula_detecter;
  std::unique_ptr<TextPostProcessor> _text_post_processor;

  float* _single_head_out = nullptr;
  float* _multi_head_out = nullptr;
  void** _states_in = nullptr;
  void** _states_out = nullptr;
  int* _beam_labels = nullptr;
  int* _beam_parents = nullptr;
  RecoResult* _merged_results = nullptr;
  DecodeResult* _decode_results = nullptr;
  RecoResult* _multi_head_results = nullptr;
  int _multi_head_num = 0;
  RecoResult* _single_head_results = nullptr;
  int _single_head_num = 0;
  ScoreLabel* _single_head_pool = nullptr;
  int _single_head_pool_num = 0;  // entries the last sort filled

  std::set<std::u16string> _returned_texts;
  std::vector<std::vector<unsigned short>> _strokes;
};

}  // namespace ocr_engine
