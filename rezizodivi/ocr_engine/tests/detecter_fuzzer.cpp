// The recogniser on outside input. The first byte picks what the rest is:
//   even: a resource package, loaded from memory, then unloaded;
//   odd: for a recogniser set up once from a complete small package (text model, dictionaries,
//      splitter, shape rebuilder): the engine mode (byte 1), the point type (byte 2) and a point
//      stream of 16-bit values, which the target ends with a stroke end and an input end mark;
//      then every recognition call. Byte 1's high bit picks a package whose shapes fall back
//      to the first-generation rebuilder.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "rezizodivi/ocr_engine/config_parser.h"
#include "rezizodivi/ocr_engine/detecter.h"
#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/ocr_engine/tests/detecter_package.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Packages are trusted up to the memory they ask for; following one that asks for beams or
// vocabularies of millions would only measure the machine.
bool modest(const uint8_t* data, size_t size) {
  ocr_engine::PkgResourceParser parser;
  if (parser.init(data, size) != 0) return true;
  long length = 0;
  const char* text = parser.get_buff_by_tag("config", length);
  if (!text) return true;
  const struct {
    const char* section;
    std::vector<std::pair<const char*, int>> limits;
  } sections[] = {
      {"DETECTER",
       {{"beam", 8}, {"max_decode_step", 32}, {"single_head_dim", 4096}, {"multi_head_dim", 4096},
        {"line_id_head_dim", 64}, {"max_results_num", 64}, {"single_head_pool_size_base", 64}}},
      {"REBUILDER_V2", {{"beam", 8}, {"max_decode_step", 32}, {"encoder_head_dim", 64}, {"decoder_head_dim", 256}}},
      {"REBUILDER", {{"beam", 8}, {"max_decode_step", 32}, {"encoder_head_dim", 64}, {"decoder_head_dim", 256}}},
      {"STROKESPLITER", {{"align_model_output_dim", 4096}, {"first_package_min_feats_len", 512}}},
      {"WORDPARSER",
       {{"id_to_word_dict_line_num", 65536}, {"id_to_wubi_dict_line_num", 65536}, {"wubi_to_word_dict_line_num", 65536}}},
  };
  for (const auto& s : sections) {
    ocr_engine::ConfigParser c;
    if (c.init(text, length, s.section) != 0) continue;
    for (const auto& [key, limit] : s.limits) {
      int v = 0;
      if (c.get_value(key, v) == 0 && v > limit) return false;
    }
  }
  return true;
}

ocr_engine::Detecter* loaded(const std::string& bytes) {
  auto* r = new ocr_engine::Detecter();
  check(r->load_model(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
  return r;
}

// first_generation: the second-generation rebuilder fails to set up and the first, in normal
// mode, takes over.
ocr_engine::Detecter& recogniser(bool first_generation) {
  static ocr_engine::Detecter* second = [] {
    ocrtest::TextPackage p;
    p.graph = true;
    return loaded(p.bytes());
  }();
  static ocr_engine::Detecter* first = [] {
    ocrtest::TextPackage p;
    p.graph = true;
    p.shape.keys["lp_alpha"] = "0";
    p.shape.first_generation = shapetest::firstGenerationKeys();
    p.shape.first_generation["single_mode"] = "0";
    return loaded(p.bytes());
  }();
  return first_generation ? *first : *second;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ocr_engine::ocr_log_set_level(0);
  if (size < 1) return 0;
  if ((data[0] & 1) == 0) {
    if (!modest(data + 1, size - 1)) return 0;
    ocr_engine::Detecter d;
    if (d.load_model(data + 1, size - 1)) {
      check(d.enabel());
      d.unload_model();
    }
    check(!d.enabel());
    return 0;
  }
  if (size < 3) return 0;
  ocr_engine::Detecter& d = recogniser((data[1] & 0x80) != 0);
  d.set_engine_mode(data[1] % 5);
  check(d.set_points_type(data[2] % 2));
  const int width = d.points_type() == 1 ? 3 : 2;
  std::vector<unsigned short> points((size - 3) / 2);
  if (!points.empty()) std::memcpy(points.data(), data + 3, points.size() * 2);
  // Whole points only, then the stroke end and the input end, each a full point.
  points.resize(points.size() / size_t(width) * size_t(width));
  const unsigned short stroke_end[3] = {0xFFFF, 0, 0}, input_end[3] = {0xFFFF, 0xFFFF, 0};
  points.insert(points.end(), stroke_end, stroke_end + width);
  points.insert(points.end(), input_end, input_end + width);
  d.input_points(points.data());
  std::vector<ocr_engine::HwRecorIntface::RecoHzItem> items(3);
  check(d.reco_wenzi_v1(items.data(), 3) <= 3);
  ocr_engine::HwRecoResult c[3];
  check(d.reco_wenzi_v1_c(c, 3) <= 3);
  ocr_engine::HwRecorIntface::RecoHzItem word;
  if (d.reco_wenzi(&word)) check(word.borders.size() == word.line_ids.size());
  ocr_engine::HwRecorIntface::RecoGraphicItem graph;
  if (d.reco_graphic(graph)) check(graph.graph_ids.size() == graph.points.size());
  std::u16string formula;
  d.reco_formula(formula);
  check(d.clear_points());
  return 0;
}
