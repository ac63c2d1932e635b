#pragma once
// The shape builders of a package, by class id: one "SHAPE_<n>" section per builder, n counted
// from 0 until a section is missing, each naming its type and class id. Class -1 is the default
// builder, used for every class without one of its own.
#include <map>
#include <memory>
#include <string>

#include "rezizodivi/shape/graph_rebuild_v2/shapes/base_shape.h"

namespace ocr_engine {
class ResourceParser;
}

namespace ocr_engine::geometric {

class RebuildManager {
 public:
  // The sections of the entry `tag`; -1 when it is missing or a section is unusable.
  int init(ResourceParser* parser, const std::string& tag);
  // A new builder of the type, initialised from config (or the built-in settings); null for an
  // unknown type or a failed init.
  static std::unique_ptr<shape::BaseShape> get_builder(const std::string& type, ConfigParser* config);
  // The builder of gid (or the default one) on strokes first to last.
  int forward(int gid, const shape::Strokes& strokes, int first, int last, std::vector<float>& points);

  size_t size() const { return builders_.size(); }
  bool has(int gid) const { return builders_.count(gid) != 0; }

 private:
  std::map<int, std::unique_ptr<shape::BaseShape>> builders_;
};

}  // namespace ocr_engine::geometric
