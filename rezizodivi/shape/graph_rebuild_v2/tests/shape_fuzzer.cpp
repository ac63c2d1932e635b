// The shape rebuilder on outside input. The first byte picks what the rest is:
//   0: the builders' sections (the "rebuild_info" entry) of an otherwise valid package;
//   1: the rebuilder's own configuration section text;
//   2, 3: strokes as the recogniser receives them (16-bit (x, y) pairs, a stroke ended by
//      (0xFFFF, 0)), through the feature extractor into a rebuilder whose model names the
//      circle, and handed to every builder and to the rebuilder's forward; with 3, the
//      rebuilder and builders take the drawing without repeated points dropped. Bit 2 of the
//      first byte takes the features in one batch (bits 3 and 4 the norm, bit 5 clipping)
//      rather than streamed stroke by stroke.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "rezizodivi/ocr_engine/config_parser.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"
#include "rezizodivi/shape/graph_rebuild_v2/rebuild_manager.h"
#include "rezizodivi/shape/graph_rebuild_v2/tests/shape_package.h"

namespace {

namespace g = ocr_engine::geometric;

void check(bool ok) {
  if (!ok) std::abort();
}

const std::string& model() {
  static const std::string m = ocrtest::fixedLabelModel(shapetest::kOffset + 7, shapetest::kVocab);
  return m;
}

std::string package(const std::string& config, const std::string& rebuild_info) {
  return ocrtest::writePackage({{"config", config}, {"shapes", rebuild_info}, {"graph_model", model()}});
}

std::string builders(bool uniq) {
  std::string entry = shapetest::allBuilders();
  if (!uniq) {
    for (size_t at = entry.find("[END]"); at != std::string::npos; at = entry.find("[END]", at + 10))
      entry.insert(at, "uniq=0\n");
  }
  return entry;
}

// The package's sizes are trusted up to the memory they ask for; a fuzzer that followed a
// section asking for a beam of millions would only measure the machine.
bool modest(const std::string& config) {
  ocr_engine::ConfigParser c;
  if (c.init(config.data(), long(config.size()), "REBUILDER_V2") != 0) return true;
  int beam = 2, steps = 20, encoder = 10, decoder = 14;
  c.get_value("beam", beam);
  c.get_value("max_decode_step", steps);
  c.get_value("encoder_head_dim", encoder);
  c.get_value("decoder_head_dim", decoder);
  return beam <= 16 && steps <= 64 && encoder <= 64 && decoder <= 256;
}

// Every builder of a shape id, each checked against what its outline must hold.
void build_all(const g::GraphBuilder::Strokes& strokes, bool uniq) {
  static std::unique_ptr<g::RebuildManager> managers[2];
  auto& manager = managers[uniq ? 1 : 0];
  if (!manager) {
    const std::string entry = builders(uniq);
    static std::string bytes[2];
    static ocr_engine::PkgResourceParser parsers[2];
    bytes[uniq] = ocrtest::writePackage({{"shapes", entry}});
    check(parsers[uniq].init(reinterpret_cast<const unsigned char*>(bytes[uniq].data()), bytes[uniq].size()) == 0);
    manager = std::make_unique<g::RebuildManager>();
    check(manager->init(&parsers[uniq], "shapes") == 0);
  }
  const int last = int(strokes.size()) - 1;
  for (int gid : {0, 1, 2, 4, 5, 7, 8}) {
    std::vector<float> points;
    const int id = manager->forward(gid, strokes, 0, last, points);
    check(points.size() % 2 == 0);
    if (id < 0) {
      check(points.empty());
      continue;
    }
    check(id == (gid == 8 ? 8 : gid));
    if (id == 1 || id == 7) check(points.size() == 128);
    if (id == 0) check(points.size() == 120);
    if (id == 2) check(points.size() == 160 || points.size() == 40);
    if (id == 4 || id == 5) check(points.size() == 160);
  }
}

void strokes_input(uint8_t mode, const uint8_t* data, size_t size, bool uniq) {
  static std::unique_ptr<shapetest::Loaded> loaded[2];
  if (!loaded[uniq]) {
    shapetest::ShapePackage s;
    s.rebuild_info = builders(uniq);
    loaded[uniq] = std::make_unique<shapetest::Loaded>(s);
    check(loaded[uniq]->result == 0);
  }
  g::GraphBuilder& builder = loaded[uniq]->builder;
  builder.reset();
  std::vector<ocrtest::Stroke> strokes(1);
  for (size_t i = 0; i + 4 <= size; i += 4) {
    uint16_t x, y;
    std::memcpy(&x, data + i, 2);
    std::memcpy(&y, data + i + 2, 2);
    if (x == 0xFFFF && y == 0) {
      strokes.emplace_back();
      continue;
    }
    strokes.back().push_back({x, y});
  }
  g::GraphBuilder::Strokes list;
  if (mode & 4) {
    static const int kNorms[4] = {-1, 0, 64, 300};
    hwsdk::HwFeater batch(kNorms[(mode >> 3) & 3], (mode & 32) != 0);
    for (const auto& s : strokes) {
      batch.append_points(s.data(), unsigned(s.size()));
      list.push_back(shapetest::u16(s));
    }
    const unsigned steps = batch.seqlen();
    std::vector<float> feats(size_t(steps) * 8);
    check(batch.output_feats(feats.data()) == steps);
    builder.accept_feats(feats, int(steps));
  } else {
    list = shapetest::draw(builder, strokes);
  }
  build_all(list, uniq);
  g::GraphBuilder::RecoGraphicItem item;
  const int result = builder.forward(list, item);
  if (result == 0) {
    check(item.graph_ids.size() == 1 && item.rebuild_flags.size() == 1 && item.points.size() == 1);
    check(item.points[0].size() % 2 == 0);
  } else {
    check(item.graph_ids.empty() && item.points.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ocr_engine::ocr_log_set_level(0);
  if (size < 1) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] & 3) {
    case 0: {
      shapetest::ShapePackage s;
      shapetest::Loaded loaded(package(s.config(), rest));
      g::RebuildManager manager;
      if (manager.init(&loaded.package, "shapes") == 0) check(manager.has(-1));
      break;
    }
    case 1: {
      if (!modest(rest)) break;
      shapetest::Loaded loaded(package(rest, shapetest::allBuilders()));
      if (loaded.result == 0) {
        g::GraphBuilder::RecoGraphicItem item;
        const auto strokes = shapetest::draw(loaded.builder, {ocrtest::ellipse(100, 100, 40, 30)});
        if (loaded.builder.forward(strokes, item) == 0) check(item.graph_ids.size() == 1);
      }
      break;
    }
    default:
      strokes_input(data[0], data + 1, size - 1, (data[0] & 3) == 3);
      break;
  }
  return 0;
}
