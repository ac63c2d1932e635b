/*
 * Reads one page of room search results leniently and writes it back with a fixed set of keys.
 * Scalars are converted one by one, and the rooms are delegated to RoomInfo in both directions.
 */
#include "app/casting/model/room_search_data.h"

#include "app/services/convert_utils.h"

namespace room_search {

namespace {

using Json = nlohmann::ordered_json;

// A default-constructed JSON value is null, which keeps the key in the output when the value is
// absent.
template <typename T>
Json orNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json();
}

}  // namespace

Data Data::fromJson(const Json& json) {
  using C = ConvertUtils;
  Data d;
  d.code = C::memberAsT<int64_t>(json, "code");
  d.message = C::memberAsT<std::string>(json, "message");
  d.page = C::memberAsT<int64_t>(json, "page");
  d.pageSize = C::memberAsT<int64_t>(json, "pageSize");
  d.start = C::memberAsT<int64_t>(json, "start");
  d.rows = C::memberAsT<int64_t>(json, "rows");
  d.total = C::memberAsT<int64_t>(json, "total");
  d.totalPage = C::memberAsT<int64_t>(json, "totalPage");
  if (json.is_object()) {
    if (auto list = json.find("items"); list != json.end() && list->is_array()) {
      // Creates the list before looking at its entries, so an empty "items" stays an empty list
      // and is not confused with an absent one. For [null, 5] the null is dropped and the 5
      // becomes one empty room.
      d.items.emplace();
      for (const auto& item : *list) {
        if (!item.is_null())
          d.items->push_back(RoomInfo::fromJson(item.is_object() ? item : Json::object()));
      }
    }
  }
  d.elapsedTime = C::memberAsT<int64_t>(json, "elapsedTime");
  d.qTime = C::memberAsT<int64_t>(json, "qTime");
  return d;
}

Json Data::toJson() const {
  // Starts as null and becomes an array only when there is a list, so absent items are written as
  // null and an empty list as [].
  Json list;
  if (items) {
    list = Json::array();
    for (const auto& room : *items) list.push_back(room.toJson());
  }
  return {{"code", orNull(code)},   {"message", orNull(message)},
          {"page", orNull(page)},   {"pageSize", orNull(pageSize)},
          {"start", orNull(start)}, {"rows", orNull(rows)},
          {"total", orNull(total)}, {"totalPage", orNull(totalPage)},
          {"items", list},          {"elapsedTime", orNull(elapsedTime)},
          {"qTime", orNull(qTime)}};
}

}  // namespace room_search
