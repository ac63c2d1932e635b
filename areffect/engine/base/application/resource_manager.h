#pragma once

#include <string>

#include "areffect/engine/base/utils/singleton.h"

// The resource roots of the engine: the folder of the package being loaded
// (scripts and filters resolve their files against it), its copy for the
// template, and the shader folder. Folders end in "/" unless empty.
namespace ae {

class ResourceManager {
 public:
  static ResourceManager* get_instance() { return Singleton<ResourceManager>::get_instance(); }

  void init_data_path(const std::string& folder);
  void init_shader_path(const std::string& folder);
  void set_templete_data_path(const std::string& folder) { templete_data_path_ = folder; }

  const std::string& get_data_path() const { return data_path_; }
  const std::string& get_templete_data_path() const { return templete_data_path_; }
  const std::string& get_shader_path() const { return shader_path_; }

  // The part after the last backslash (the whole path without one), behind
  // the data path.
  std::string fix_path(const std::string& path) const;

 private:
  std::string data_path_;
  std::string templete_data_path_;
  std::string shader_path_;
};

}  // namespace ae
