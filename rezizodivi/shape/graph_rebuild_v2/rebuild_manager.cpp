/*
 * Reads a package entry section by section into one builder per class id, then hands each drawing
 * to the builder its class asks for. init has to run before forward, because it fills the map that
 * forward searches; the default goes in last, once the sections have had their chance to claim
 * class -1. get_builder makes an initialised object from a type name and serves both the sections
 * and the default. The map owns the builders until the next init or the end of the manager.
 */
#include "rezizodivi/shape/graph_rebuild_v2/rebuild_manager.h"

#include <cstdio>

#include "rezizodivi/ocr_engine/config_parser.h"
#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"
#include "rezizodivi/shape/graph_rebuild_v2/shapes/circle.h"
#include "rezizodivi/shape/graph_rebuild_v2/shapes/ellipse.h"
#include "rezizodivi/shape/graph_rebuild_v2/shapes/other.h"
#include "rezizodivi/shape/graph_rebuild_v2/shapes/quad.h"
#include "rezizodivi/shape/graph_rebuild_v2/shapes/square.h"
#include "rezizodivi/shape/graph_rebuild_v2/shapes/triangle.h"

namespace ocr_engine::geometric {

namespace {

// The longest name the loop can form, SHAPE_1023, takes 11 bytes with its terminator and fits the
// 32-byte buffer.
constexpr int kMaxSections = 1024;

}  // namespace

// The first unusable section stops the whole read with -1. Builders made before it stay in the
// map, but the default is not added then.
int RebuildManager::init(ResourceParser* parser, const std::string& tag) {
  builders_.clear();
  long length = 0;
  const char* entry = parser ? parser->get_buff_by_tag(tag.c_str(), length) : nullptr;
  if (entry == nullptr) {
    OCR_LOGE("[OCR][ERROR][%s:29]%s not found", tag.c_str());
    return -1;
  }
  for (int i = 0; i < kMaxSections; ++i) {
    char section[32];
    std::snprintf(section, sizeof(section), "SHAPE_%d", i);
    ConfigParser config;
    if (config.init(entry, length, section) != 0 || config.is_empty()) break;
    std::string type;
    int has = config.get_value("type", &type);
    OCR_LOGI("[OCR][INFO][%s:41]ConfigParser: has_conf:%d type:%s", has, type.c_str());
    if (has != 0) {
      OCR_LOGE("[OCR][ERROR][%s:43][%s] type is not defined", section);
      return -1;
    }
    int class_id = 0;
    has = config.get_value("class_id", class_id);
    OCR_LOGI("[OCR][INFO][%s:48]ConfigParser: has_conf:%d class_id:%d", has, class_id);
    if (has != 0) {
      OCR_LOGE("[OCR][ERROR][%s:50][%s] class_id is not defined", section);
      return -1;
    }
    // Tested before building, since the assignment further down would silently replace the earlier
    // builder.
    if (builders_.count(class_id) != 0) {
      OCR_LOGE("[OCR][ERROR][%s:54]class_id[%d] redefined", class_id);
      return -1;
    }
    std::unique_ptr<shape::BaseShape> builder = get_builder(type, &config);
    if (!builder) {
      OCR_LOGE("[OCR][ERROR][%s:59]builder init failed");
      return -1;
    }
    builders_[class_id] = std::move(builder);
  }
  if (builders_.count(-1) == 0) builders_[-1] = get_builder("other", nullptr);
  return 0;
}

std::unique_ptr<shape::BaseShape> RebuildManager::get_builder(const std::string& type, ConfigParser* config) {
  std::unique_ptr<shape::BaseShape> builder;
  if (type == "circle") builder = std::make_unique<shape::Circle>();
  else if (type == "ellipse") builder = std::make_unique<shape::Ellipse>();
  else if (type == "quad") builder = std::make_unique<shape::Quad>();
  else if (type == "square") builder = std::make_unique<shape::Square>();
  else if (type == "rectangle") builder = std::make_unique<shape::Rectangle>();
  else if (type == "triangle") builder = std::make_unique<shape::Triangle>();
  else if (type == "other") builder = std::make_unique<shape::Other>();
  else {
    OCR_LOGE("[OCR][ERROR][%s:79]%s is not implemented", type.c_str());
    return nullptr;
  }
  // config may be null here: the polygon builders then keep their constructor settings, and the
  // circle, ellipse and default builders ignore it.
  if (builder->init(config) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:83]%s init failed", type.c_str());
    return nullptr;
  }
  return builder;
}

int RebuildManager::forward(int gid, const shape::Strokes& strokes, int first, int last, std::vector<float>& points) {
  auto it = builders_.find(gid);
  if (it == builders_.end()) it = builders_.find(-1);
  OCR_LOGI("[OCR][INFO][%s:92]build %d", gid);
  // Only a manager that never initialised lacks the default builder.
  if (it == builders_.end()) return -1;
  return it->second->build(strokes, first, last, points);
}

}  // namespace ocr_engine::geometric
