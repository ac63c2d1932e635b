/*
 * Turns the folders it is handed into prefixes ending in "/", so that fix_path can join a file
 * name to the data path by plain concatenation.
 */
#include "areffect/engine/base/application/resource_manager.h"

#include "areffect/engine/base/utils/ar_utils.h"

namespace ae {
namespace {

std::string with_slash(const std::string& folder) {
  // An empty folder stays empty; adding "/" would turn it into the filesystem root.
  if (folder.empty() || folder.back() == '/') return folder;
  return folder + "/";
}

}  // namespace

void ResourceManager::init_data_path(const std::string& folder) { data_path_ = with_slash(folder); }

void ResourceManager::init_shader_path(const std::string& folder) {
  shader_path_ = with_slash(folder);
}

std::string ResourceManager::fix_path(const std::string& path) const {
  return data_path_ + utils::remove_prefix_filedir_windows(path);
}

}  // namespace ae
