#ifndef SECURITY_DEVICE_SKF_SKF_DIR_H_
#define SECURITY_DEVICE_SKF_SKF_DIR_H_

// Directory operations of the store. Paths may use "\\" as the separator.

#include <string>

namespace qzca {

// Every "\\" becomes "/", runs of "/" collapse to one, a trailing "/" is dropped.
std::string dir_format_path(const char* path);
// Creates the directory and every missing parent (mode 0777 under the umask);
// 0 when it exists afterwards, else the failing mkdir's -1.
int dir_mkdir(const char* path);
// 0 when the path exists, -1 otherwise.
int dir_chk_exist(const char* path);
// 0 for a directory, 1 for another file, -1 when missing.
int dir_chk_is_dir(const char* path);
// Creates one missing directory; 0 if present, -1 when it cannot be made (a
// file of that name among the reasons).
int mkdir_once(const char* path);
// Removes a directory tree depth-first; -1 on the first failure.
int dir_rmdir(const char* path);

}  // namespace qzca

#endif  // SECURITY_DEVICE_SKF_SKF_DIR_H_
