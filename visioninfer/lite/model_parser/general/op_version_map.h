/*
 * Keeps a version number for each operator name in an ordered map that can be copied out, replaced
 * whole or filled entry by entry.
 */
#pragma once
// The version of each operator type that a model was saved with.

#include "visioninfer/lite/model_parser/base/desc_apis.h"

namespace varsok::lite::general {

class OpVersionMap : public OpVersionMapAPI {
 public:
  std::map<std::string, int32_t> GetOpVersionMap() const override { return op_version_map_; }
  // Gives -1 for a name with no entry, so a stored version of 0 stays distinct from a missing one.
  int32_t GetOpVersionByName(const std::string& name) const override {
    auto it = op_version_map_.find(name);
    return it == op_version_map_.end() ? -1 : it->second;
  }
  void SetOpVersionMap(const std::map<std::string, int32_t>& op_version_map) override {
    op_version_map_ = op_version_map;
  }
  // Adding a name again overwrites its version.
  void AddOpVersion(const std::string& op_name, int32_t op_version) override {
    op_version_map_[op_name] = op_version;
  }
  bool empty() const { return op_version_map_.empty(); }

 private:
  std::map<std::string, int32_t> op_version_map_;
};

}  // namespace varsok::lite::general
