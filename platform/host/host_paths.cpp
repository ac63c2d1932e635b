/*
 * Works out where the host keeps its files and creates those folders. The setting wins over
 * VELACORD_DATA_DIR, and the XDG variables with their fallbacks under HOME count when both are
 * empty. Callers get a finished HostPaths or a HostPathsError.
 */
#include "platform/host/host_paths.h"

#include <cstdlib>
#include <filesystem>

namespace devhost {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// A relative value is ignored like an unset one. With HOME=/home/u and no usable XDG_CACHE_HOME
// the cache becomes /home/u/.cache/velacord.
std::string xdg(const char* variable, const char* fallbackUnderHome) {
  std::string v = env(variable);
  if (!v.empty() && v.front() == '/') return v + "/velacord";
  std::string home = env("HOME");
  if (home.empty()) throw HostPathsError(std::string("neither ") + variable + " nor HOME is set");
  return home + "/" + fallbackUnderHome + "/velacord";
}

void makePrivate(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const bool created = fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir))
    throw HostPathsError("cannot create folder '" + dir + "': " + ec.message());
  // Folders the user made keep their mode; ours are for the user alone.
  if (created) fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
}

}  // namespace

HostPaths HostPaths::resolve(const std::string& dataDirSetting) {
  std::string explicitDir = dataDirSetting.empty() ? env("VELACORD_DATA_DIR") : dataDirSetting;
  HostPaths p;
  if (!explicitDir.empty()) {
    p.data = std::filesystem::absolute(explicitDir).lexically_normal().string();
    p.cache = p.data + "/cache";
    p.temporary = p.data + "/tmp";
    p.documents = p.data + "/documents";
    p.downloads = p.data + "/downloads";
  } else {
    p.data = xdg("XDG_DATA_HOME", ".local/share");
    p.cache = xdg("XDG_CACHE_HOME", ".cache");
    p.temporary = p.cache + "/tmp";
    p.documents = p.data + "/documents";
    p.downloads = p.data + "/downloads";
  }
  // Parents come before their children: create_directories makes missing parents with the default
  // mode and makePrivate restricts the last folder alone. With the temporary folder first, the
  // cache folder would already exist on its turn and keep that default mode.
  for (const auto* dir : {&p.data, &p.cache, &p.temporary, &p.documents, &p.downloads})
    makePrivate(*dir);
  return p;
}

std::string HostPaths::byKind(const std::string& kind) const {
  if (kind == "data") return data;
  if (kind == "cache") return cache;
  if (kind == "temporary") return temporary;
  if (kind == "documents") return documents;
  if (kind == "downloads") return downloads;
  return {};
}

}  // namespace devhost
