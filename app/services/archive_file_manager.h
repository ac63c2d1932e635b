#pragma once
// Folders to ZIP files for log uploads, and the folder helpers around them.
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

class ArchiveFileManager {
 public:
  // Every regular file at the top of the folder, stored uncompressed under
  // its own name; subfolders are skipped. The file appears only complete.
  static QCoro::Task<bool> zipFile(std::string zipFilePath, std::string directoryPath);
  static bool zipFileNow(const std::string& zipFilePath, const std::string& directoryPath);
  // Names of all entries, files and folders; empty when it cannot be listed.
  static std::vector<std::string> listAllSubDirectories(const std::string& directory);
  // True also when nothing was there.
  static bool deleteFilePath(const std::string& path);
};
