/*
 * Implements a keyed and an indexed container whose cells pair a type tag with a shared pointer to
 * the value. Writers build a cell through make_cell, and readers go through find or at, which
 * compare the tag before value_of casts the pointer; that check is what makes the cast valid.
 * Copies are deep and recurse through nested maps and arrays. MapData also keeps a second table of
 * integers, which get_int consults when the main table has no integer under the key.
 */
#include "areffect/engine/bridge/map_data.h"

#include <cstdio>
#include <stdexcept>

namespace ae {
namespace {

// T must be the type that belongs to the tag, since later reads cast by tag alone. make_shared
// remembers T, so the value is destroyed correctly even when held through an untyped pointer.
template <typename T>
MapDataWrapper make_cell(MapDataType type, const T& value) {
  return MapDataWrapper{type, std::make_shared<T>(value)};
}

template <typename T>
T* value_of(const MapDataWrapper* cell) {
  return cell == nullptr ? nullptr : static_cast<T*>(cell->value.get());
}

// A fresh cell holding a deep copy of the given one's value; float arrays
// and empty cells have nothing to copy and give an empty cell.
MapDataWrapper deep_copy(const MapDataWrapper& cell) {
  switch (cell.type) {
    // Maps and arrays are copied by their own copy constructors, which come back here for the
    // inner cells.
    case MAP_DATA_MAP: return make_cell(cell.type, *value_of<MapData>(&cell));
    case MAP_DATA_INT: return make_cell(cell.type, *value_of<int>(&cell));
    case MAP_DATA_STRING: return make_cell(cell.type, *value_of<std::string>(&cell));
    case MAP_DATA_FLOAT: return make_cell(cell.type, *value_of<float>(&cell));
    case MAP_DATA_VEC3: return make_cell(cell.type, *value_of<ARVec3>(&cell));
    case MAP_DATA_VEC4: return make_cell(cell.type, *value_of<ARVec4>(&cell));
    case MAP_DATA_MAT44: return make_cell(cell.type, *value_of<ARMat44>(&cell));
    case MAP_DATA_ARRAY: return make_cell(cell.type, *value_of<ArrayData>(&cell));
    case MAP_DATA_VEC2: return make_cell(cell.type, *value_of<ARVec2>(&cell));
    case MAP_DATA_FLOAT_ARRAY:
    case MAP_DATA_NONE: break;
  }
  return {};
}

}  // namespace

// --- MapData ---

MapData::MapData() { data_.max_load_factor(1.0f); extra_ints_.max_load_factor(1.0f); }
// Delegates first so that both load factors are set before the merge begins.
MapData::MapData(const MapData& other) : MapData() { init_data(other); }
MapData::~MapData() = default;

// Merges instead of replacing: assigning {b: 3} to {a: 1, b: 2} leaves {a: 1, b: 3}.
MapData& MapData::operator=(const MapData& other) {
  if (this != &other) init_data(other);
  return *this;
}

void MapData::init_data(const MapData& other) {
  if (this == &other) return;
  for (const auto& entry : other.data_) {
    // Raw float pointers do not travel, and a value already here under that key stays.
    if (entry.second.type == MAP_DATA_FLOAT_ARRAY || entry.second.type == MAP_DATA_NONE) continue;
    put_cell(entry.first, deep_copy(entry.second));
    // A replaced value takes its integer reading along: the other's, or none.
    extra_ints_.erase(entry.first);
  }
  // Whole numbers that came from a script read back as integers in the copy
  // too, so a payload that travels (bus, timers, filters) keeps them.
  for (const auto& entry : other.extra_ints_) extra_ints_[entry.first] = deep_copy(entry.second);
}

void MapData::put_cell(const std::string& key, MapDataWrapper cell) {
  // Assigning releases the old value of whatever kind it was.
  data_[key] = std::move(cell);
}

void MapData::put_int(const std::string& key, int value) { put_cell(key, make_cell(MAP_DATA_INT, value)); }
void MapData::put_float(const std::string& key, float value) {
  put_cell(key, make_cell(MAP_DATA_FLOAT, value));
}
void MapData::put_string(const std::string& key, const std::string& value) {
  put_cell(key, make_cell(MAP_DATA_STRING, value));
}
void MapData::put_vec2(const std::string& key, const ARVec2& value) {
  put_cell(key, make_cell(MAP_DATA_VEC2, value));
}
void MapData::put_vec3(const std::string& key, const ARVec3& value) {
  put_cell(key, make_cell(MAP_DATA_VEC3, value));
}
void MapData::put_vec4(const std::string& key, const ARVec4& value) {
  put_cell(key, make_cell(MAP_DATA_VEC4, value));
}
void MapData::put_mat44(const std::string& key, const ARMat44& value) {
  put_cell(key, make_cell(MAP_DATA_MAT44, value));
}
void MapData::put_map_data(const std::string& key, const MapData& value) {
  // Copied before storing, so a payload can be put into itself.
  put_cell(key, make_cell(MAP_DATA_MAP, value));
}
void MapData::put_array_data(const std::string& key, const ArrayData& value) {
  put_cell(key, make_cell(MAP_DATA_ARRAY, value));
}
// Stores the pointer alone, not the floats or their count; the buffer must outlive its use through
// this map.
void MapData::put_float_array(const std::string& key, float* values) {
  put_cell(key, make_cell(MAP_DATA_FLOAT_ARRAY, values));
}
// Sits beside the main value instead of replacing it: with put_float("n", 3.0f) and
// put_extra_int("n", 3), get_float gives 3.0 and get_int gives 3.
void MapData::put_extra_int(const std::string& key, int value) {
  extra_ints_[key] = make_cell(MAP_DATA_INT, value);
}

// The tag must match exactly and nothing is converted, so get_float on an integer cell gives null.
const MapDataWrapper* MapData::find(const std::string& key, MapDataType type) const {
  const auto it = data_.find(key);
  return it != data_.end() && it->second.type == type ? &it->second : nullptr;
}

// An integer cell in the main table wins; the extra table answers for keys that are missing there
// or hold another type.
int* MapData::get_int(const std::string& key) const {
  if (int* v = value_of<int>(find(key, MAP_DATA_INT))) return v;
  const auto it = extra_ints_.find(key);
  return it == extra_ints_.end() ? nullptr : value_of<int>(&it->second);
}
// The pointer leads into the cell, so writing through it changes the map. Don't use it after that
// key is replaced or the map is destroyed.
float* MapData::get_float(const std::string& key) const { return value_of<float>(find(key, MAP_DATA_FLOAT)); }
std::string* MapData::get_string_p(const std::string& key) const {
  return value_of<std::string>(find(key, MAP_DATA_STRING));
}
MapData* MapData::get_map_data(const std::string& key) const {
  return value_of<MapData>(find(key, MAP_DATA_MAP));
}
ArrayData* MapData::get_array_data(const std::string& key) const {
  return value_of<ArrayData>(find(key, MAP_DATA_ARRAY));
}
float* MapData::get_float_array(const std::string& key) const {
  // The cell's value is itself a float*, hence the extra level; a null result means no such cell
  // or a stored null.
  float** p = value_of<float*>(find(key, MAP_DATA_FLOAT_ARRAY));
  return p == nullptr ? nullptr : *p;
}

// A missing key and a key of another type both give a default-constructed vector, so the result
// does not show which case applied.
ARVec2 MapData::get_vec2(const std::string& key) const {
  const ARVec2* v = value_of<ARVec2>(find(key, MAP_DATA_VEC2));
  return v ? *v : ARVec2();
}
ARVec3 MapData::get_vec3(const std::string& key) const {
  const ARVec3* v = value_of<ARVec3>(find(key, MAP_DATA_VEC3));
  return v ? *v : ARVec3();
}
ARVec4 MapData::get_vec4(const std::string& key) const {
  const ARVec4* v = value_of<ARVec4>(find(key, MAP_DATA_VEC4));
  return v ? *v : ARVec4();
}
ARMat44 MapData::get_mat44(const std::string& key) const {
  const ARMat44* v = value_of<ARMat44>(find(key, MAP_DATA_MAT44));
  return v ? *v : ARMat44();
}
std::string MapData::get_string(const std::string& key) const {
  const std::string* v = get_string_p(key);
  return v ? *v : std::string();
}

// Reads through get_int, so an extra integer takes precedence over def.
int MapData::get_int_with_def(const std::string& key, int def) const {
  const int* v = get_int(key);
  return v ? *v : def;
}
float MapData::get_float_with_def(const std::string& key, float def) const {
  const float* v = get_float(key);
  return v ? *v : def;
}
std::string MapData::get_string_with_def(const std::string& key, const std::string& def) const {
  const std::string* v = get_string_p(key);
  return v ? *v : def;
}

// Extra integers are not counted: a map holding only those has size 0, and send_message_with_data
// treats it as empty.
int MapData::get_size() const { return static_cast<int>(data_.size()); }

// Writes to standard output and recurses into nested containers; entries come in the table's hash
// order, not insertion order.
void MapData::print_all() const {
  std::printf("{\n");
  for (const auto& [key, cell] : data_) {
    switch (cell.type) {
      case MAP_DATA_MAP:
        std::printf("%s:", key.c_str());
        value_of<MapData>(&cell)->print_all();
        break;
      case MAP_DATA_ARRAY:
        std::printf("%s:", key.c_str());
        value_of<ArrayData>(&cell)->print_all();
        break;
      case MAP_DATA_INT: std::printf("%s = %d \n", key.c_str(), *value_of<int>(&cell)); break;
      case MAP_DATA_FLOAT:
        std::printf("%s = %f \n", key.c_str(), static_cast<double>(*value_of<float>(&cell)));
        break;
      case MAP_DATA_STRING:
        std::printf("%s = %s \n", key.c_str(), value_of<std::string>(&cell)->c_str());
        break;
      case MAP_DATA_VEC3:
        std::printf("%s = %s \n", key.c_str(), value_of<ARVec3>(&cell)->to_string().c_str());
        break;
      case MAP_DATA_VEC4:
        std::printf("%s = %s \n", key.c_str(), value_of<ARVec4>(&cell)->to_string().c_str());
        break;
      case MAP_DATA_MAT44:
        std::printf("%s = %s \n", key.c_str(), value_of<ARMat44>(&cell)->to_string().c_str());
        break;
      // These kinds print nothing, not even their key, although get_size counts them.
      case MAP_DATA_FLOAT_ARRAY:
      case MAP_DATA_VEC2:
      case MAP_DATA_NONE: break;
    }
  }
  std::printf("}\n");
  std::printf("extra data: {\n");
  for (const auto& [key, cell] : extra_ints_) std::printf("%s = %d \n", key.c_str(), *value_of<int>(&cell));
  std::printf("}\n");
}

// --- ArrayData ---

ArrayData::ArrayData() = default;
ArrayData::ArrayData(MapDataType type) : type_(type) {}
ArrayData::ArrayData(const std::string& type_name) {
  static const std::pair<const char*, MapDataType> kNames[] = {
      {"map_data", MAP_DATA_MAP}, {"int", MAP_DATA_INT},     {"string", MAP_DATA_STRING},
      {"float", MAP_DATA_FLOAT},  {"vec3", MAP_DATA_VEC3},   {"vec4", MAP_DATA_VEC4},
      {"mat44", MAP_DATA_MAT44},  {"array_data", MAP_DATA_ARRAY}};
  // A name outside the table, vec2 included, matches nothing and leaves type_ unassigned by this
  // constructor.
  for (const auto& [name, type] : kNames)
    if (type_name == name) type_ = type;
}
ArrayData::ArrayData(const ArrayData& other) : type_(other.type_) { init_data(other); }
ArrayData::~ArrayData() = default;

ArrayData& ArrayData::operator=(const ArrayData& other) {
  if (this != &other) {
    // Builds the whole copy before touching this array, so a failed allocation leaves it unchanged
    // and assigning from an array nested inside it works. Unlike MapData's assignment, this
    // replaces the old contents.
    ArrayData copy(other);
    type_ = copy.type_;
    cells_ = std::move(copy.cells_);
  }
  return *this;
}

// Appends to what is already here and takes over the other's type. The copies are collected apart
// first, so cells_ does not grow while it is being read when other is this same array.
void ArrayData::init_data(const ArrayData& other) {
  type_ = other.type_;
  // Read as the declared type: an element of another kind has no value under
  // it and stays an empty cell, so the indexes keep their meaning.
  std::vector<MapDataWrapper> copies;
  copies.reserve(other.cells_.size());
  // For a float array holding float, int, float the copy holds float, empty, float, and index 2
  // still reads the third value.
  for (const MapDataWrapper& cell : other.cells_)
    copies.push_back(cell.type == other.type_ ? deep_copy(cell) : MapDataWrapper{});
  for (MapDataWrapper& cell : copies) cells_.push_back(std::move(cell));
}

// Any of the overloads is accepted whatever type_ says; a mismatched element takes up an index but
// the getters find no value there.
void ArrayData::push_back(const MapData& value) { cells_.push_back(make_cell(MAP_DATA_MAP, value)); }
// The value is copied before cells_ grows, so an array can be appended to itself.
void ArrayData::push_back(const ArrayData& value) { cells_.push_back(make_cell(MAP_DATA_ARRAY, value)); }
void ArrayData::push_back(const ARVec3& value) { cells_.push_back(make_cell(MAP_DATA_VEC3, value)); }
void ArrayData::push_back(const ARVec4& value) { cells_.push_back(make_cell(MAP_DATA_VEC4, value)); }
void ArrayData::push_back(const ARMat44& value) { cells_.push_back(make_cell(MAP_DATA_MAT44, value)); }
void ArrayData::push_back(int value) { cells_.push_back(make_cell(MAP_DATA_INT, value)); }
void ArrayData::push_back(float value) { cells_.push_back(make_cell(MAP_DATA_FLOAT, value)); }
void ArrayData::push_back(const std::string& value) {
  cells_.push_back(make_cell(MAP_DATA_STRING, value));
}

const MapDataWrapper* ArrayData::at(int index, MapDataType type) const {
  // Tested before the range, so a getter of the wrong type gives null even for an index that would
  // otherwise throw.
  if (type_ != type) return nullptr;
  if (index < 0 || index >= get_size())
    throw std::out_of_range("ArrayData index " + std::to_string(index) + " outside " +
                            std::to_string(get_size()) + " elements");
  const MapDataWrapper& cell = cells_[static_cast<size_t>(index)];
  // An element of another kind, or one left empty by a copy, gives null.
  return cell.type == type ? &cell : nullptr;
}

MapData* ArrayData::get_map_data(int index) const { return value_of<MapData>(at(index, MAP_DATA_MAP)); }
ArrayData* ArrayData::get_array_data(int index) const {
  return value_of<ArrayData>(at(index, MAP_DATA_ARRAY));
}
int* ArrayData::get_int(int index) const { return value_of<int>(at(index, MAP_DATA_INT)); }
float* ArrayData::get_float(int index) const { return value_of<float>(at(index, MAP_DATA_FLOAT)); }
std::string* ArrayData::get_string_p(int index) const {
  return value_of<std::string>(at(index, MAP_DATA_STRING));
}
// The default covers a type mismatch, but in an array declared as vec3 an index out of range still
// throws from at.
ARVec3 ArrayData::get_vec3(int index) const {
  const ARVec3* v = value_of<ARVec3>(at(index, MAP_DATA_VEC3));
  return v ? *v : ARVec3();
}
ARVec4 ArrayData::get_vec4(int index) const {
  const ARVec4* v = value_of<ARVec4>(at(index, MAP_DATA_VEC4));
  return v ? *v : ARVec4();
}
ARMat44 ArrayData::get_mat44(int index) const {
  const ARMat44* v = value_of<ARMat44>(at(index, MAP_DATA_MAT44));
  return v ? *v : ARMat44();
}
std::string ArrayData::get_string(int index) const {
  const std::string* v = get_string_p(index);
  return v ? *v : std::string();
}

void ArrayData::print_all() const {
  std::printf("{\n");
  for (int i = 0; i < get_size(); ++i) {
    const MapDataWrapper& cell = cells_[static_cast<size_t>(i)];
    // The printed number is the real index, so skipped elements show as gaps.
    if (cell.type != type_) continue;  // nothing of the declared kind to print
    switch (type_) {
      case MAP_DATA_INT: std::printf("%d: %d \n", i, *value_of<int>(&cell)); break;
      case MAP_DATA_FLOAT: std::printf("%d: %f \n", i, static_cast<double>(*value_of<float>(&cell))); break;
      case MAP_DATA_STRING: std::printf("%d: %s \n", i, value_of<std::string>(&cell)->c_str()); break;
      case MAP_DATA_VEC3: std::printf("%d: %s \n", i, value_of<ARVec3>(&cell)->to_string().c_str()); break;
      case MAP_DATA_VEC4: std::printf("%d: %s \n", i, value_of<ARVec4>(&cell)->to_string().c_str()); break;
      case MAP_DATA_MAT44: std::printf("%d: %s \n", i, value_of<ARMat44>(&cell)->to_string().c_str()); break;
      case MAP_DATA_MAP:
        std::printf("%d :", i);
        value_of<MapData>(&cell)->print_all();
        break;
      case MAP_DATA_ARRAY:
        std::printf("%d :", i);
        value_of<ArrayData>(&cell)->print_all();
        break;
      case MAP_DATA_FLOAT_ARRAY:
      case MAP_DATA_VEC2:
      case MAP_DATA_NONE: break;
    }
  }
  std::printf("}\n");
}

}  // namespace ae
