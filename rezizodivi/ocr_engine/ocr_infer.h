#pragma once
// One model of the sequence inference engine and its one instance, loaded from a resource
// package entry or an open file. Every engine failure becomes "kesto runtime error" and, where
// the call has one, a line of its own, and the result -1. Every output buffer is passed with
// its size in floats, and an output that would not fit is refused before it is written.
#include <cstdio>
#include <string>
#include <vector>

#include "seqinfer/api/kesto_score.h"

namespace ocr_engine {

class ResourceParser;

class OcrInfer {
 public:
  OcrInfer() = default;
  OcrInfer(const OcrInfer&) = delete;
  OcrInfer& operator=(const OcrInfer&) = delete;
  ~OcrInfer() { clear(); }

  // 0 when the entry's model is loaded and an instance made; -1 otherwise. A model that loaded
  // is kept even when a later step fails, so that clear() releases it.
  int init(ResourceParser* parser, std::string& tag);
  // As init, with name buffers for the streaming call; a model whose input or output names
  // do not fit 49 bytes is refused.
  int init_v2(ResourceParser* parser, std::string& tag, int input_num, int output_num);
  // A handwriting model, with the beam width and the decoder steps it must hold.
  int init(ResourceParser* parser, std::string& tag, int max_beam, int max_step);
  int init(FILE* file, int max_beam, int max_step);
  // Releases the instance, the model and the name buffers; always 0.
  int clear();
  int reset();

  int ocr_classify(float* feats, int rows, int cols, float* out);
  int ocr_encoder(const float* feats, int rows, int cols, float* out, long out_capacity);
  int ocr_decode(void** in_states, const int* labels, void** out_states, float* out, int beam,
                 long out_capacity);
  int ocr_decode_v2(void** in_states, const int* labels, void** out_states, int out_num, float** outs,
                    int beam, const long* out_capacities);
  int set_tag(int tag);
  // One streaming step over named inputs; output_dims and output_dim_values are sized here,
  // the output buffers and their capacities (floats) are the caller's.
  int ocr_stream_classify(int stream_pos, int input_num, std::vector<float*>& inputs,
                          std::vector<int>& input_dims, std::vector<int>& input_dim_values, int& output_num,
                          std::vector<float*>& outputs, std::vector<int>& output_dims,
                          std::vector<int>& output_dim_values, const std::vector<long>& output_capacities);
  int ocr_stream_store_state();
  int ocr_stream_load_state();
  static bool check_kesto_errors(zur_eredi::KestoStatus status);

  bool loaded() const { return model_ != nullptr; }
  bool created() const { return instance_ != nullptr; }

 private:
  int load(ResourceParser* parser, std::string& tag, int absent_line);
  int apply_limits_and_create(int max_beam, int max_step);
  int create();
  bool names_fit() const;
  static char** name_buffers(int count);
  static void free_names(char**& names, int count);

  void* instance_ = nullptr;
  void* model_ = nullptr;
  int input_num_ = 0;
  int output_num_ = 0;
  char** input_names_ = nullptr;
  char** output_names_ = nullptr;
};

}  // namespace ocr_engine
