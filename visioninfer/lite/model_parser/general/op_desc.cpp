/*
 * Implements the operator description's lookups by name and its listings. Arguments and attributes
 * live in ordered maps, so the listings come out in ascending byte order of the names, whatever
 * order they were set in. Lookups of unknown names fail through Check, and results are returned by
 * value, so callers may change them freely.
 */
#include "visioninfer/lite/model_parser/general/op_desc.h"

namespace varsok::lite::general {
namespace {

std::vector<std::string> Keys(const OpDesc::VarMap& map) {
  std::vector<std::string> keys;
  keys.reserve(map.size());
  for (const auto& [key, value] : map) keys.push_back(key);
  return keys;
}

// A parameter bound to an empty list is found and gives an empty result; only a parameter that was
// never set fails.
std::vector<std::string> Bound(const OpDesc::VarMap& map, const std::string& param) {
  auto it = map.find(param);
  Check(it != map.end());
  return it->second;
}

}  // namespace

std::vector<std::string> OpDesc::Input(const std::string& param) const {
  return Bound(inputs_, param);
}

std::vector<std::string> OpDesc::Output(const std::string& param) const {
  return Bound(outputs_, param);
}

std::vector<std::string> OpDesc::InputArgumentNames() const { return Keys(inputs_); }

std::vector<std::string> OpDesc::OutputArgumentNames() const { return Keys(outputs_); }

// SetAttr writes the type and the value together, so a name listed by AttrNames also has a type
// here.
OpAttrType OpDesc::GetAttrType(const std::string& name) const {
  auto it = attr_types_.find(name);
  Check(it != attr_types_.end());
  return it->second;
}

std::vector<std::string> OpDesc::AttrNames() const {
  std::vector<std::string> names;
  names.reserve(attrs_.size());
  for (const auto& [name, value] : attrs_) names.push_back(name);
  return names;
}

// Joins the argument lists parameter by parameter. The order within each list is kept, and a
// variable bound twice appears twice.
std::vector<std::string> OpDesc::input_vars() const {
  std::vector<std::string> vars;
  for (const auto& param : InputArgumentNames()) {
    auto args = Input(param);
    vars.insert(vars.end(), args.begin(), args.end());
  }
  return vars;
}

std::vector<std::string> OpDesc::output_vars() const {
  std::vector<std::string> vars;
  for (const auto& param : OutputArgumentNames()) {
    auto args = Output(param);
    vars.insert(vars.end(), args.begin(), args.end());
  }
  return vars;
}

}  // namespace varsok::lite::general
