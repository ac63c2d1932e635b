/*
 * Normalises paths and creates or removes directory trees with POSIX calls. dir_mkdir cleans the
 * path, then makes the parents from the top down through mkdir_once, which accepts a directory
 * that is already there. dir_rmdir works the other way, emptying a directory before removing it.
 */
#include "security/device/skf/skf_dir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qzca {

std::string dir_format_path(const char* path) {
  std::string out;
  if (!path) return out;
  for (const char* p = path; *p; ++p) {
    const char c = *p == '\\' ? '/' : *p;
    // Comparing with the output, not the input, collapses mixed runs too: a\/b/ ends as a/b.
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  // The size test keeps a lone "/" as the root.
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

int dir_chk_exist(const char* path) {
  struct stat st;
  return path && ::stat(path, &st) == 0 ? 0 : -1;
}

int dir_chk_is_dir(const char* path) {
  struct stat st;
  if (!path || ::stat(path, &st) != 0) return -1;
  return S_ISDIR(st.st_mode) ? 0 : 1;
}

int mkdir_once(const char* path) {
  if (dir_chk_is_dir(path) == 0) return 0;
  if (::mkdir(path, 0777) == 0) return 0;
  // Made meanwhile by someone else is made; a file of that name is no directory.
  return errno == EEXIST && dir_chk_is_dir(path) == 0 ? 0 : -1;
}

int dir_mkdir(const char* path) {
  if (!path) return -1;
  std::string p = dir_format_path(path);
  if (p.empty()) return -1;
  if (dir_chk_is_dir(p.c_str()) == 0) return 0;
  // Prefixes shorter than four characters are roots ("/", "C:/"), never made.
  for (size_t i = 3; i < p.size(); ++i) {
    // For "/data/a/b" the loop makes "/data" and "/data/a"; the last component has no slash after
    // it and is left to the final call.
    if (p[i] != '/') continue;
    const std::string prefix = p.substr(0, i);
    if (mkdir_once(prefix.c_str()) != 0) return -1;
  }
  return mkdir_once(p.c_str());
}

int dir_rmdir(const char* path) {
  if (!path) return -1;
  DIR* d = ::opendir(path);
  if (!d) return -1;
  int r = 0;
  while (dirent* e = ::readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    const std::string child = std::string(path) + "/" + e->d_name;
    struct stat st;
    // lstat does not follow a symbolic link, so a link to a directory is unlinked and its target
    // left alone.
    if (::lstat(child.c_str(), &st) != 0) {
      r = -1;
      break;
    }
    r = S_ISDIR(st.st_mode) ? dir_rmdir(child.c_str()) : ::unlink(child.c_str());
    if (r != 0) {
      r = -1;
      break;
    }
  }
  ::closedir(d);
  return r == 0 && ::rmdir(path) == 0 ? 0 : -1;
}

}  // namespace qzca
