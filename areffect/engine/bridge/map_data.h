#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "areffect/engine/base/math/ar_math.h"

// The engine's one payload format: bus messages, script tables, delayed-call
// arguments and filter data. The kind codes are shared by every producer and
// consumer. Payloads are never serialised; they behave as values (every put,
// push_back and copy stores a deep copy), and only read a borrowed float array.
namespace ae {

enum MapDataType : int32_t {
  MAP_DATA_NONE = -1,
  MAP_DATA_MAP = 0,
  MAP_DATA_INT = 1,
  MAP_DATA_STRING = 2,
  MAP_DATA_FLOAT = 3,
  MAP_DATA_VEC3 = 4,
  MAP_DATA_VEC4 = 5,
  MAP_DATA_MAT44 = 6,
  MAP_DATA_ARRAY = 7,
  MAP_DATA_FLOAT_ARRAY = 8,
  MAP_DATA_VEC2 = 9,
};

// One stored cell. Copies share the value (so containers move cells without
// copying values); the value goes when the last copy does. A float-array
// cell holds only the borrowed pointer, never the floats.
struct MapDataWrapper {
  MapDataType type = MAP_DATA_NONE;
  std::shared_ptr<void> value;
};

class ArrayData;

class MapData {
 public:
  MapData();
  MapData(const MapData& other);
  MapData& operator=(const MapData& other);  // merges: keys of this payload stay
  ~MapData();

  // Deep copies of the other's main cells of every kind but float arrays, and
  // of its extra integers; a key replaced from the other keeps no extra
  // integer of this payload's.
  void init_data(const MapData& other);

  void put_int(const std::string& key, int value);
  void put_float(const std::string& key, float value);
  void put_string(const std::string& key, const std::string& value);
  void put_vec2(const std::string& key, const ARVec2& value);
  void put_vec3(const std::string& key, const ARVec3& value);
  void put_vec4(const std::string& key, const ARVec4& value);
  void put_mat44(const std::string& key, const ARMat44& value);
  void put_map_data(const std::string& key, const MapData& value);
  void put_array_data(const std::string& key, const ArrayData& value);
  void put_float_array(const std::string& key, float* values);
  // A second table, for whole numbers that also arrived as floats.
  void put_extra_int(const std::string& key, int value);

  // Absent (null) when the key is missing or holds another kind; pointers stay
  // valid until the key is overwritten or the payload goes.
  int* get_int(const std::string& key) const;  // falls back on the extra integers
  float* get_float(const std::string& key) const;
  std::string* get_string_p(const std::string& key) const;
  MapData* get_map_data(const std::string& key) const;
  ArrayData* get_array_data(const std::string& key) const;
  float* get_float_array(const std::string& key) const;

  ARVec2 get_vec2(const std::string& key) const;
  ARVec3 get_vec3(const std::string& key) const;
  ARVec4 get_vec4(const std::string& key) const;
  ARMat44 get_mat44(const std::string& key) const;
  std::string get_string(const std::string& key) const;

  int get_int_with_def(const std::string& key, int def) const;
  float get_float_with_def(const std::string& key, float def) const;
  std::string get_string_with_def(const std::string& key, const std::string& def) const;

  // Keys of the main table only.
  int get_size() const;
  void print_all() const;
  // The main table's cells, for converters that walk every entry.
  const std::unordered_map<std::string, MapDataWrapper>& entries() const { return data_; }

 private:
  void put_cell(const std::string& key, MapDataWrapper cell);
  const MapDataWrapper* find(const std::string& key, MapDataType type) const;

  std::unordered_map<std::string, MapDataWrapper> data_;
  std::unordered_map<std::string, MapDataWrapper> extra_ints_;
};

class ArrayData {
 public:
  ArrayData();
  explicit ArrayData(MapDataType type);
  // "map_data", "int", "string", "float", "vec3", "vec4", "mat44",
  // "array_data"; any other name declares no type.
  explicit ArrayData(const std::string& type_name);
  ArrayData(const ArrayData& other);
  ArrayData& operator=(const ArrayData& other);  // replaces, unlike MapData's merge
  ~ArrayData();

  // Takes the other's declared type and appends deep copies of its elements.
  void init_data(const ArrayData& other);

  // Appends whatever the declared type; keeping to it is the caller's duty.
  void push_back(const MapData& value);
  void push_back(const ArrayData& value);
  void push_back(const ARVec3& value);
  void push_back(const ARVec4& value);
  void push_back(const ARMat44& value);
  void push_back(int value);
  void push_back(float value);
  void push_back(const std::string& value);
  void push_back(const char* value) { push_back(std::string(value)); }

  // Absent or zero unless the declared type is that kind; with the kind
  // declared, an index outside the array throws std::out_of_range. An element
  // pushed as another kind reads as absent or zero.
  MapData* get_map_data(int index) const;
  ArrayData* get_array_data(int index) const;
  int* get_int(int index) const;
  float* get_float(int index) const;
  std::string* get_string_p(int index) const;
  ARVec3 get_vec3(int index) const;
  ARVec4 get_vec4(int index) const;
  ARMat44 get_mat44(int index) const;
  std::string get_string(int index) const;

  MapDataType get_type() const { return type_; }
  int get_size() const { return static_cast<int>(cells_.size()); }
  void print_all() const;
  const std::vector<MapDataWrapper>& cells() const { return cells_; }

 private:
  const MapDataWrapper* at(int index, MapDataType type) const;

  MapDataType type_ = MAP_DATA_NONE;
  std::vector<MapDataWrapper> cells_;
};

}  // namespace ae
