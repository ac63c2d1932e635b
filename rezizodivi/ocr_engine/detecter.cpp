// The recogniser's set-up and life cycle: the package's components made in a fixed order, the
// DETECTER settings, the work buffers, and the modes and point types.
#include "rezizodivi/ocr_engine/detecter.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "rezizodivi/ocr_engine/config_parser.h"
#include "rezizodivi/ocr_engine/decode.h"
#include "rezizodivi/ocr_engine/decoder_steps.h"
#include "rezizodivi/ocr_engine/formula_detecter.h"
#include "rezizodivi/ocr_engine/ocr_infer.h"
#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/ocr_engine/stroke/hw_feater.h"
#include "rezizodivi/ocr_engine/stroke_aligner.h"
#include "rezizodivi/ocr_engine/stroke_spliter.h"
#include "rezizodivi/ocr_engine/text_post_processor.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"
#include "rezizodivi/ocr_engine/util/ocr_memory.h"
#include "rezizodivi/ocr_engine/word_parser.h"
#include "rezizodivi/shape/graph_rebuild/point_rebuild.h"
#include "rezizodivi/shape/graph_rebuild_v2/graph_builder.h"

namespace ocr_engine {

namespace {

// Sizes reach ocr_malloc as unsigned, so a larger byte count would lose its high bits and come
// back as a buffer that is too small.
constexpr uint64_t kMaxAllocation = 0xFFFFFFFFull;

// Returns count zeroed elements, or null when the size is past the limit or the allocation fails.
// The count is 64 bits wide so that callers can pass sums and products that would not fit an int.
template <typename T>
T* zeroed(uint64_t count) {
  const uint64_t bytes = count * sizeof(T);
  if (bytes > kMaxAllocation) return nullptr;
  // A buffer of none still has an address, so that its absence means a failed allocation.
  void* p = ocr_malloc(unsigned(std::max<uint64_t>(bytes, 1)));
  if (p) std::memset(p, 0, size_t(bytes));
  return static_cast<T*>(p);
}

// Does nothing for a null buffer or a count of 0 or less, which lets reset run before the buffers
// exist and while sizes still hold their default of -1.
template <typename T>
void zero(T* p, int count) {
  if (p && count > 0) std::memset(p, 0, size_t(count) * sizeof(T));
}

// Takes the pointer by reference and nulls it, so that later null tests see the buffer as gone and
// its old address cannot be freed twice.
template <typename T>
void release(T*& p) {
  ocr_free(p);
  p = nullptr;
}

}  // namespace

// For qsort, with the higher score first.
int cmp_reco_result(const void* a, const void* b) {
  return static_cast<const RecoResult*>(a)->score >= static_cast<const RecoResult*>(b)->score ? -1 : 1;
}

Detecter::Detecter() = default;

// clear works through the component objects, so it has to come before they are deleted.
Detecter::~Detecter() {
  clear();
  delete_components();
}

// Loads a package from a file and replaces the one in use. A null path is refused before the old
// package is unloaded, so its components stay, but the recogniser is switched off. If init fails,
// the components made so far also stay; the next load finds them through has_components and
// unloads them.
bool Detecter::load_model(const char* path) {
  if (path == nullptr) {
    OCR_LOGE("[OCR][ERROR][%s:451]resource path == NULL");
    _enabled = false;
    return false;
  }
  // Components of an earlier package would otherwise be replaced while still holding memory.
  if (has_components()) unload_model();
  // The parser belongs to this call and is destroyed on return; init only borrows it.
  std::unique_ptr<ResourceParser> parser(ResourceParserFactory::create_resource_parser());
  if (parser->init(path) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:489]res parser init error");
    _enabled = false;
    return false;
  }
  if (init(parser.get(), nullptr) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:497]detecter init error");
    _enabled = false;
    return false;
  }
  return true;
}

// Does the same for a package already in memory. A null pointer or a size of 0 switches the
// recogniser off without unloading what was there.
bool Detecter::load_model(const unsigned char* data, unsigned long size) {
  if (data == nullptr || size == 0) {
    OCR_LOGE("[OCR][ERROR][%s:511]data == NULL || data_size <= 0");
    _enabled = false;
    return false;
  }
  if (has_components()) unload_model();
  std::unique_ptr<ResourceParser> parser(ResourceParserFactory::create_resource_parser());
  if (parser->init(data, size) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:518]res parser init error");
    _enabled = false;
    return false;
  }
  if (init(parser.get(), nullptr) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:526]detecter init error");
    _enabled = false;
    return false;
  }
  return true;
}

// Fails only when the "config" entry is missing or its DETECTER section cannot be read. A single
// missing key is no error: get_value leaves the member at the value it had, and has is merely
// logged. Whether a remaining default is acceptable is decided later, for instance by the decoder,
// which refuses a beam of -1.
bool Detecter::read_settings(ResourceParser* parser) {
  long length = 0;
  const char* text = parser->get_buff_by_tag("config", length);
  ConfigParser config;
  if (text == nullptr || config.init(text, length, "DETECTER") != 0) {
    OCR_LOGE("[OCR][ERROR][%s:334]get config buff error");
    return false;
  }
  int has = config.get_value("model_version", &_model_version);
  OCR_LOGI("[OCR][INFO][%s:274]ConfigParser: has_conf:%d model_version:%s", has, _model_version.c_str());
  has = config.get_value("beam", _beam);
  OCR_LOGI("[OCR][INFO][%s:277]ConfigParser: has_conf:%d beam:%d", has, _beam);
  has = config.get_value("max_decode_step", _max_decode_step);
  OCR_LOGI("[OCR][INFO][%s:280]ConfigParser: has_conf:%d max_decode_step:%d", has, _max_decode_step);
  has = config.get_value("lp_alpha", _lp_alpha);
  OCR_LOGI("[OCR][INFO][%s:283]ConfigParser: has_conf:%d lp_alpha:%f", has, double(_lp_alpha));
  has = config.get_value("sos_id", _sos_id);
  OCR_LOGI("[OCR][INFO][%s:286]ConfigParser: has_conf:%d sos_id:%d", has, _sos_id);
  has = config.get_value("eos_id", _eos_id);
  OCR_LOGI("[OCR][INFO][%s:289]ConfigParser: has_conf:%d eos_id:%d", has, _eos_id);
  has = config.get_value("decoder_head_num", _decoder_head_num);
  OCR_LOGI("[OCR][INFO][%s:292]ConfigParser: has_conf:%d decoder_head_num:%d", has, _decoder_head_num);
  has = config.get_value("single_head_dim", _single_head_dim);
  OCR_LOGI("[OCR][INFO][%s:295]ConfigParser: has_conf:%d single_head_dim:%d", has, _single_head_dim);
  has = config.get_value("multi_head_dim", _multi_head_dim);
  OCR_LOGI("[OCR][INFO][%s:298]ConfigParser: has_conf:%d multi_head_dim:%d", has, _multi_head_dim);
  has = config.get_value("line_id_head_dim", _line_id_head_dim);
  OCR_LOGI("[OCR][INFO][%s:301]ConfigParser: has_conf:%d line_id_head_dim:%d", has, _line_id_head_dim);
  has = config.get_value("reco_type", _reco_type);
  OCR_LOGI("[OCR][INFO][%s:304]ConfigParser: has_conf:%d reco_type:%d", has, _reco_type);
  has = config.get_value("feat_normalization_type", _feat_normalization_type);
  OCR_LOGI("[OCR][INFO][%s:307]ConfigParser: has_conf:%d feat_normalization_type:%d", has, _feat_normalization_type);
  has = config.get_value("fe_bz2feat_norm_val", _fe_bz2feat_norm_val);
  OCR_LOGI("[OCR][INFO][%s:310]ConfigParser: has_conf:%d fe_bz2feat_norm_val:%d", has, _fe_bz2feat_norm_val);
  has = config.get_value("fe_bz2feat_need_clip", _fe_bz2feat_need_clip);
  OCR_LOGI("[OCR][INFO][%s:313]ConfigParser: has_conf:%d fe_bz2feat_need_clip:%d", has, _fe_bz2feat_need_clip);
  has = config.get_value("multi_result_collect_mode", _multi_result_collect_mode);
  OCR_LOGI("[OCR][INFO][%s:316]ConfigParser: has_conf:%d multi_result_collect_mode:%d", has,
           _multi_result_collect_mode);
  has = config.get_value("result_sort_mode", _result_sort_mode);
  OCR_LOGI("[OCR][INFO][%s:319]ConfigParser: has_conf:%d result_sort_mode:%d", has, _result_sort_mode);
  has = config.get_value("extra_word_id_offset", _extra_word_id_offset);
  OCR_LOGI("[OCR][INFO][%s:322]ConfigParser: has_conf:%d extra_word_id_offset:%d", has, _extra_word_id_offset);
  has = config.get_value("single_head_score_thre", _single_head_score_thre);
  OCR_LOGI("[OCR][INFO][%s:325]ConfigParser: has_conf:%d single_head_score_thre:%f", has,
           double(_single_head_score_thre));
  has = config.get_value("max_results_num", _max_results_num);
  OCR_LOGI("[OCR][INFO][%s:328]ConfigParser: has_conf:%d max_results_num:%d", has, _max_results_num);
  has = config.get_value("single_head_pool_size_base", _single_head_pool_size_base);
  OCR_LOGI("[OCR][INFO][%s:331]ConfigParser: has_conf:%d single_head_pool_size_base:%d", has,
           _single_head_pool_size_base);
  return true;
}

// Builds the components in stages, each chosen by a tag in the package: the text model with its
// buffers, then the point rebuilder, then the formula recogniser. Settings are read first because
// the decoder, the model and the buffers are sized from them. A package without "ocr_model" skips
// that stage and can still supply the others. A failure returns -1 and leaves what was built in
// place for a later unload.
int Detecter::init(ResourceParser* parser, FILE* model_file) {
  long length = 0;
  if (parser->get_buff_by_tag("ocr_model", length) != nullptr) {
    if (!read_settings(parser)) {
      _enabled = false;
      return -1;
    }
    // Added in 64 bits, since the two ints could overflow. A results limit of 20 and a base of 100
    // give a pool of 120; a sum above the int range becomes -1, which the size check further down
    // rejects.
    const int64_t pool = int64_t(_max_results_num) + _single_head_pool_size_base;
    _single_head_pool_size = pool > 0x7FFFFFFF ? -1 : int(pool);
    _word_parser = std::make_unique<WordParser>();
    if (_word_parser->init(parser) != 0) {
      OCR_LOGE("[OCR][ERROR][%s:342]word parser init error");
      _enabled = false;
      return -1;
    }
    _decoder = std::make_unique<Decode>();
    // The decoder's label count is _multi_head_dim, the same width that allocate_buffers gives
    // each hypothesis in _multi_head_out, so the two have to stay equal.
    if (_decoder->init(_beam, _multi_head_dim, _eos_id, _max_decode_step, _lp_alpha) != 0) {
      OCR_LOGE("[OCR][ERROR][%s:350]decode init error");
      _enabled = false;
      return -1;
    }
    _zur_eredi = std::make_unique<OcrInfer>();
    std::string model_tag = "ocr_model";
    // A given model file takes precedence over the package's own entry. Both load_model overloads
    // pass null and so use the entry.
    const int made = model_file ? _zur_eredi->init(model_file, _beam, _max_decode_step)
                                : _zur_eredi->init(parser, model_tag, _beam, _max_decode_step);
    if (made != 0) {
      OCR_LOGE("[OCR][ERROR][%s:363]ocr infer create handle error");
      _enabled = false;
      return -1;
    }
    // Tags count from 0 and _reco_type from 1: type 1 selects tag 0 and type 2 selects tag 1, the
    // same pairs that set_engine_mode uses.
    if (_zur_eredi->set_tag(_reco_type - 1) != 0) {
      OCR_LOGE("[OCR][ERROR][%s:369]set tag error");
      reset();
      return -1;
    }
    // One tag decides for both: a package with a stroke splitter must also provide what the
    // aligner needs, or init fails.
    if (parser->is_exist_tag("stroke_spliter_model")) {
      _stroke_spliter = std::make_unique<StrokeSpliter>();
      if (_stroke_spliter->init(parser) != 0) {
        OCR_LOGE("[OCR][ERROR][%s:378]stroke spliter init error");
        return -1;
      }
      _stroke_aligner = std::make_unique<StrokeAligner>();
      if (_stroke_aligner->init(parser) != 0) {
        OCR_LOGE("[OCR][ERROR][%s:384]stroke aligner init error");
        return -1;
      }
    }
    // The work buffers are made from these sizes, whose defaults are -1: a negative one would
    // size a buffer wrapped round to gigabytes, and one past the allocator's 32 bits a buffer
    // smaller than the steps write. The decoder has already refused a beam or a label count
    // below 1; a single head, result list or pool of none is taken.
    const struct {
      const char* key;
      int value;
      // The bytes the buffer would take, worked out in 64 bits. A beam of 10 with 8000 labels
      // needs 10 * 8000 * 4 = 320000. Two ints at their maximum times 4 still stay below 2^64, so
      // the product cannot wrap for values that are not negative.
      uint64_t bytes;
    } sizes[] = {
        {"beam", _beam, uint64_t(uint32_t(_beam)) * sizeof(DecodeResult)},
        {"single_head_dim", _single_head_dim, uint64_t(uint32_t(_single_head_dim)) * sizeof(float)},
        {"multi_head_dim", _multi_head_dim,
         uint64_t(uint32_t(_beam)) * uint64_t(uint32_t(_multi_head_dim)) * sizeof(float)},
        {"max_results_num", _max_results_num,
         (uint64_t(uint32_t(_beam)) + uint64_t(uint32_t(_max_results_num))) * sizeof(RecoResult)},
        {"single_head_pool_size", _single_head_pool_size,
         uint64_t(uint32_t(_single_head_pool_size)) * sizeof(ScoreLabel)},
    };
    // The sign is tested as well as the size because a negative value has been converted to a
    // large unsigned one in bytes, and its product may mean nothing.
    for (const auto& s : sizes) {
      if (s.value < 0 || s.bytes > kMaxAllocation) {
        OCR_LOGE("[OCR][ERROR][%s:392]%s is not a usable size: %d", s.key, s.value);
        return -1;
      }
    }
    if (!allocate_buffers()) {
      OCR_LOGE("[OCR][ERROR][%s:392]work buffers allocation error");
      return -1;
    }
  }
  // A failure of the newer rebuilder is logged but does not end init. It is removed and the older
  // one is tried under its own section name; only if that fails too is the package refused.
  if (parser->is_exist_tag("graph_model")) {
    _point_rebuilder_v2 = std::make_unique<geometric::GraphBuilder>();
    if (_point_rebuilder_v2->init(parser, "REBUILDER_V2") != 0) {
      OCR_LOGE("[OCR][ERROR][%s:411]rebuilder_v2 init error");
      _point_rebuilder_v2.reset();
      // The first generation is the package's fallback.
      _point_rebuilder = std::make_unique<rebuild_graph::PointRebuild>();
      if (_point_rebuilder->init(parser, "REBUILDER") != 0) {
        OCR_LOGE("[OCR][ERROR][%s:418]point rebuilder init error");
        return -1;
      }
    }
  }
  if (parser->is_exist_tag("formula_model")) {
    _formula_detecter = std::make_unique<FormulaDetecter>();
    if (_formula_detecter->init(parser, "FORMULA_DETECTER") != 0) {
      OCR_LOGE("[OCR][ERROR][%s:428]formula detecter init error");
      return -1;
    }
  }
  // Made after the settings have been read, as it takes two of them in its constructor. It is
  // created for every package that gets this far, with or without a text model.
  _feater = std::make_unique<hwsdk::HwFeater>(_fe_bz2feat_norm_val, _fe_bz2feat_need_clip > 0);
  _text_post_processor = std::make_unique<TextPostProcessor>();
  // The post-processor is optional: whatever its init returns other than 0, it is dropped and
  // loading goes on. The result -2 is merely left out of the log.
  const int post = _text_post_processor->init(parser);
  if (post != 0) {
    if (post != -2) OCR_LOGE("[OCR][ERROR][%s:438]TextPostProcessor init failed");
    _text_post_processor.reset();
  }
  // Set only after the required stages have passed, so a package that fails halfway is never
  // marked as enabled by this method.
  _enabled = true;
  reset();
  return 0;
}

// Expects sizes that init has checked, because the casts would turn a negative one into a huge
// count. It overwrites the buffer pointers without releasing them, so earlier buffers must be
// freed first, as unload_model does. On failure the buffers obtained stay in their members, where
// free_buffers finds them.
bool Detecter::allocate_buffers() {
  const uint64_t beam = uint64_t(_beam);
  _single_head_out = zeroed<float>(uint64_t(_single_head_dim));
  _multi_head_out = zeroed<float>(beam * uint64_t(_multi_head_dim));
  _states_in = zeroed<void*>(beam);
  _states_out = zeroed<void*>(beam);
  _beam_labels = zeroed<int>(beam);
  _beam_parents = zeroed<int>(beam);
  _decode_results = zeroed<DecodeResult>(beam);
  _multi_head_results = zeroed<RecoResult>(beam);
  return _single_head_out && _multi_head_out && _states_in && _states_out && _beam_labels && _beam_parents &&
         _decode_results && _multi_head_results && reallocate_result_lists(_max_results_num);
}

// Releases the three lists before making new ones, so their contents are lost even when the call
// fails. The merged list has room for both heads: a beam of 10 and max_num 20 give 30 entries.
// _max_results_num is not changed here, and since reset and set_head_results go by that member, a
// caller passing another number has to keep the two in step.
bool Detecter::reallocate_result_lists(int max_num) {
  release(_merged_results);
  release(_single_head_results);
  release(_single_head_pool);
  if (max_num < 0 || _single_head_pool_size < 0) return false;
  _merged_results = zeroed<RecoResult>(uint64_t(_beam) + uint64_t(max_num));
  _single_head_results = zeroed<RecoResult>(uint64_t(max_num));
  _single_head_pool = zeroed<ScoreLabel>(uint64_t(_single_head_pool_size));
  return _merged_results && _single_head_results && _single_head_pool;
}

void Detecter::free_buffers() {
  release(_single_head_out);
  release(_multi_head_out);
  release(_states_in);
  release(_states_out);
  release(_beam_labels);
  release(_beam_parents);
  release(_merged_results);
  release(_decode_results);
  release(_multi_head_results);
  release(_single_head_results);
  release(_single_head_pool);
}

// Returns the recogniser to its state before an input: buffers are zeroed but stay allocated,
// result counts go to 0, and the components that exist are reset. The lengths come from the
// settings, so those must still describe the buffers as they were allocated.
int Detecter::reset() {
  const int beam = _beam > 0 ? _beam : 0;
  if (_single_head_out) zero(_single_head_out, _single_head_dim);
  // The buffer exists only if init's size check passed, which limits it to 32 bits of bytes and so
  // to fewer than 2^30 floats; the int product therefore cannot overflow.
  if (_multi_head_out) zero(_multi_head_out, beam * _multi_head_dim);
  zero(_states_in, beam);
  zero(_states_out, beam);
  zero(_beam_labels, beam);
  zero(_beam_parents, beam);
  // Tested separately because a limit of -1 added to a positive beam would still give a positive
  // count.
  if (_max_results_num >= 0) {
    zero(_merged_results, beam + _max_results_num);
    zero(_single_head_results, _max_results_num);
  }
  zero(_decode_results, beam);
  zero(_multi_head_results, beam);
  zero(_single_head_pool, _single_head_pool_size);
  _single_head_pool_num = 0;
  if (_decoder) _decoder->reset();
  if (_zur_eredi && _zur_eredi->created()) _zur_eredi->reset();
  if (_stroke_aligner) _stroke_aligner->reset();
  if (_point_rebuilder) _point_rebuilder->reset();
  if (_point_rebuilder_v2) _point_rebuilder_v2->reset();
  if (_formula_detecter) _formula_detecter->reset();
  _multi_head_num = 0;
  _single_head_num = 0;
  _returned_texts.clear();
  return 0;
}

// Calls clear on most components but keeps the objects; _point_rebuilder_v2 is the exception and
// is destroyed here. The work buffers are freed, while the settings and _enabled stay as they are.
int Detecter::clear() {
  if (_word_parser) _word_parser->clear();
  if (_decoder) _decoder->clear();
  if (_feater) _feater->clear();
  if (_zur_eredi) _zur_eredi->clear();
  if (_stroke_spliter) _stroke_spliter->clear();
  if (_stroke_aligner) _stroke_aligner->clear();
  if (_point_rebuilder) _point_rebuilder->clear();
  _point_rebuilder_v2.reset();
  free_buffers();
  _returned_texts.clear();
  return 0;
}

// _enabled alone is not enough: an init that failed halfway leaves it false with some components
// already made. A new component has to be added here and in delete_components, or a reload could
// miss it.
bool Detecter::has_components() const {
  return _enabled || _word_parser || _decoder || _feater || _zur_eredi || _stroke_spliter || _stroke_aligner ||
         _point_rebuilder || _point_rebuilder_v2 || _formula_detecter || _text_post_processor;
}

void Detecter::delete_components() {
  _word_parser.reset();
  _decoder.reset();
  _feater.reset();
  _zur_eredi.reset();
  _stroke_spliter.reset();
  _stroke_aligner.reset();
  _point_rebuilder.reset();
  _point_rebuilder_v2.reset();
  _formula_detecter.reset();
  _text_post_processor.reset();
}

// read_settings leaves a member alone when its key is missing. Without this step, a second package
// that lacks "beam" would quietly run with the beam of the first.
void Detecter::restore_defaults() {
  _engine_mode = WORDRECO;
  _points_type = 0;
  _beam = -1;
  _lp_alpha = 0.0f;
  _sos_id = -1;
  _eos_id = -1;
  _decoder_head_num = -1;
  _single_head_dim = -1;
  _multi_head_dim = -1;
  _line_id_head_dim = -1;
  _max_decode_step = -1;
  _reco_type = 0;
  _single_head_score_thre = -1.0f;
  _max_results_num = -1;
  _single_head_pool_size_base = 0;
  _single_head_pool_size = -1;
}

// clear comes first because it needs the component objects that the next call destroys. With
// nothing loaded, the null tests in clear let this pass through, and the result is true in either
// case.
bool Detecter::unload_model() {
  clear();
  delete_components();
  restore_defaults();
  _enabled = false;
  _model_version.clear();
  _multi_head_num = 0;
  _single_head_num = 0;
  return true;
}

bool Detecter::set_engine_mode(int mode) {
  if (mode < WORDRECO || mode > FORMULARECO) {
    OCR_LOGE("[OCR][ERROR][%s:617]engine_mode != WORDRECO && engine_mode != GRAPHREBUILD && engine_mode != "
             "FORMULARECO");
    return false;
  }
  // Modes up to WORDRECO_V1 need the text model; higher ones are accepted without it. The calls
  // through _zur_eredi below rely on this, so CHARRECO_V1 and both word modes must keep values no
  // higher than WORDRECO_V1.
  if (mode <= WORDRECO_V1 && !_zur_eredi) {
    OCR_LOGE("[OCR][ERROR][%s:623]_zur_eredi is not valid!");
    return false;
  }
  _engine_mode = mode;
  // The merge setting and the model's tag change together: character mode sets type 2 and tag 1,
  // the word modes type 1 and tag 0. In the remaining modes both keep their previous values.
  if (mode == CHARRECO_V1) {
    _reco_type = 2;
    _zur_eredi->set_tag(1);
  } else if (mode == WORDRECO || mode == WORDRECO_V1) {
    _reco_type = 1;
    _zur_eredi->set_tag(0);
  }
  return true;
}

// Needs an enabled recogniser and takes 0 or 1; on refusal the earlier type stays in force.
bool Detecter::set_points_type(int type) {
  if (!_enabled) {
    OCR_LOGE("[OCR][ERROR][%s:642]ocr is unenable");
    return false;
  }
  if (type != 0 && type != 1) {
    OCR_LOGE("[OCR][ERROR][%s:646]points type set error");
    return false;
  }
  _points_type = type;
  return true;
}

// Stores the values as given, without a range check. Unlike set_engine_mode it does not pass a tag
// to the model, so only code that reads these members sees the change.
void Detecter::set_merge_settings(int reco_type, int collect_mode, int sort_mode, int extra_word_id_offset) {
  _reco_type = reco_type;
  _multi_result_collect_mode = collect_mode;
  _result_sort_mode = sort_mode;
  _extra_word_id_offset = extra_word_id_offset;
}

// Replaces the results of both heads with copies, keeping the first ones that fit: with a beam of
// 3, the fourth and later entries of multi are ignored. The limits are the sizes the buffers were
// made with. While they hold the default of -1, the comparison with 0 fails and nothing is written
// to buffers that do not exist yet.
void Detecter::set_head_results(const std::vector<RecoResult>& multi, const std::vector<RecoResult>& single) {
  _multi_head_num = 0;
  for (const auto& r : multi)
    if (_multi_head_num < _beam) _multi_head_results[_multi_head_num++] = r;
  _single_head_num = 0;
  for (const auto& r : single)
    if (_single_head_num < _max_results_num) _single_head_results[_single_head_num++] = r;
}

}  // namespace ocr_engine
