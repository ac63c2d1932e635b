/*
 * Turns the status data object into a WorkStatusData, checking each value's type before reading
 * it. Missing keys leave the struct's defaults, and the first wrong type throws, so no half-filled
 * result gets out.
 */
#include "app/workstatus/work_status_data.h"

#include "app/workstatus/work_status_data_error.h"

namespace {

using Json = nlohmann::ordered_json;

// Treats null like a missing key: {"source": null} leaves source unset. The pointer is into the
// object, which must outlive it.
const Json* present(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

WorkStatusDataError wrongType(const char* key, const char* what) {
  return WorkStatusDataError(std::string("status data \"") + key + "\" is not " + what);
}

}  // namespace

WorkStatusData WorkStatusData::fromJson(const Json& object) {
  if (!object.is_object()) throw WorkStatusDataError("status data is not an object");
  WorkStatusData data;
  if (const Json* source = present(object, "source")) {
    if (!source->is_number_integer()) throw wrongType("source", "an integer");
    data.source = source->get<int64_t>();
  }
  if (const Json* online = present(object, "onlineStatus")) {
    if (!online->is_string()) throw wrongType("onlineStatus", "a text");
    data.onlineStatus = online->get<std::string>();
  }
  if (const Json* items = present(object, "items")) {
    if (!items->is_array()) throw wrongType("items", "a list");
    data.items =
        WorkStatusInfoItem::changeDataList(std::vector<Json>(items->begin(), items->end()));
  }
  if (const Json* choiced = present(object, "choicedItem")) {
    if (!choiced->is_object()) throw wrongType("choicedItem", "an object");
    // An empty object leaves the pointer null, so callers must test it.
    if (!choiced->empty()) {
      data.choicedItem =
          std::make_shared<WorkStatusInfoItem>(WorkStatusInfoItem::fromMap(*choiced));
      // fromMap leaves the mark unset, as the map has no key for it.
      data.choicedItem->isChoiced = true;
    }
  }
  if (const Json* icons = present(object, "statusIcons")) {
    if (!icons->is_object()) throw wrongType("statusIcons", "an object");
    data.statusIcons = *icons;
  }
  return data;
}
