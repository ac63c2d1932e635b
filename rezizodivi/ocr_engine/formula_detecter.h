#pragma once
// Formula recognition: streamed stroke features normalised, run through an encoder-decoder
// model with beam search, the best token sequence repaired (brackets matched, every token that
// takes groups given them) and written as the formula dictionary's words joined by spaces.
// The feature normalisation is shared with the word and shape recognisers. Tokens of the
// repair are dictionary indexes; the model's ids are those plus 4.
#include <memory>
#include <string>
#include <vector>

namespace ocr_engine {

class Decode;
class OcrInfer;
class ResourceParser;
class WordParser;

// Normalises count steps of `step` floats in place: the chord values of segment steps (pen
// flag, the last value, 1.0) and the move values of pen-up steps are each brought to mean 0
// and deviation 1 over their own kind. Always 0.
int feature_normalization(float* values, int count, int step);

class FormulaDetecter {
 public:
  FormulaDetecter();
  ~FormulaDetecter();
  FormulaDetecter(const FormulaDetecter&) = delete;
  FormulaDetecter& operator=(const FormulaDetecter&) = delete;

  // The section's settings, the "formula_model" entry, the beam search, the dictionary and the
  // step buffers; -1 on any failure.
  int init(ResourceParser* parser, const std::string& section);
  int load_dict(ResourceParser* parser, const std::string& dict_name);
  // Appends the features (8 floats per step). Always 0.
  int accept_feats(const std::vector<float>& feats, int steps);
  // Encodes steps x dim features into encoder_out (encoder_capacity floats) and runs the
  // decoder until every hypothesis has ended or the step limit is reached.
  int infer_forward(float* feats, int steps, int dim, float* encoder_out, long encoder_capacity);
  // Recognises the accepted features and appends the formula text to out.
  int forward(std::u16string& out);
  // The repaired sequence into result; an empty ids leaves result untouched. Always 0.
  int deal_res(std::vector<int> ids, std::vector<int>& result);
  // ids without the close tokens that close nothing and the open tokens left open.
  std::vector<int> pair_ch(const std::vector<int>& ids, int open, int close);
  // Ready for the next input: model state, beam search, buffers and features; the dictionary stays.
  int reset();
  // Releases the model, the beam search and the buffers.
  int clear();

  const std::vector<std::u16string>& dictionary() const { return dict_; }

 private:
  bool read_config(ResourceParser* parser, const std::string& section, std::string& dict_name);
  void free_buffers();

  std::unique_ptr<OcrInfer> infer_;
  std::unique_ptr<WordParser> lines_;
  std::unique_ptr<Decode> decoder_;
  // The model's task is infer_type - 1; without the key the first task, 0, which the engine
  // takes (0 would ask for -1, which it refuses).
  int infer_type_ = 1;
  int beam_ = 2;
  int max_decode_step_ = 20;
  int encoder_head_dim_ = 10;
  int decoder_head_dim_ = 14;
  int sos_id_ = 2;
  int eos_id_ = 3;
  float lp_alpha_ = 1.6f;
  float* scores_ = nullptr;
  void** state_in_ = nullptr;
  void** state_out_ = nullptr;
  int* tokens_ = nullptr;
  int* beam_src_ = nullptr;
  std::vector<float> feats_;
  std::vector<std::u16string> dict_;
};

}  // namespace ocr_engine
