#include "areffect/engine/base/application/ar_application_context.h"

#include <memory>

namespace ae {
namespace {
void replace_payload(MapData& target, const MapData& source) {
  std::destroy_at(&target);
  std::construct_at(&target, source);
}
}  // namespace

ARApplicationContext& ARApplicationContext::operator=(const ARApplicationContext& other) {
  if (this == &other) return *this;
  case_id = other.case_id;
  resolution_width = other.resolution_width;
  resolution_height = other.resolution_height;
  preview_width = other.preview_width;
  preview_height = other.preview_height;
  platform_name = other.platform_name;
  replace_payload(extra_data, other.extra_data);
  package_path = other.package_path;
  second_text = other.second_text;
  scale = other.scale;
  replace_payload(debug_info, other.debug_info);
  replace_payload(second_data, other.second_data);
  reserved0 = other.reserved0;
  reserved1 = other.reserved1;
  return *this;
}

}  // namespace ae
