#include "app/services/archive_file_manager.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "app/services/log_util.h"

namespace {

constexpr char kTag[] = "QELogUtil";

std::string zipErrorText(zip_error_t* error) {
  const char* text = zip_error_strerror(error);
  return text ? text : "unknown ZIP error";
}

// An archive without entries: its end record alone.
bool writeEmptyArchive(const std::string& path) {
  static const char kEnd[22] = {'P', 'K', 5, 6};
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(kEnd, sizeof kEnd);
  return file.commit();
}

}  // namespace

QCoro::Task<bool> ArchiveFileManager::zipFile(std::string zipFilePath, std::string directoryPath) {
  co_return zipFileNow(zipFilePath, directoryPath);
}

bool ArchiveFileManager::zipFileNow(const std::string& zipFilePath,
                                    const std::string& directoryPath) {
  const QDir dir(QString::fromStdString(directoryPath));
  LogUtil::waring(kTag, "开始压缩: zipFilePath：" + directoryPath);
  if (!dir.exists()) {
    LogUtil::error(kTag, directoryPath + " 目录不存在");
    return false;
  }
  const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                                                QDir::Name);
  if (files.isEmpty()) return writeEmptyArchive(zipFilePath);
  int error = 0;
  zip_t* archive = zip_open(zipFilePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) {
    zip_error_t e;
    zip_error_init_with_code(&e, error);
    LogUtil::error(kTag, "压缩失败 " + zipFilePath + " " + zipErrorText(&e));
    zip_error_fini(&e);
    return false;
  }
  for (const QFileInfo& info : files) {
    const QByteArray path = QFile::encodeName(info.absoluteFilePath());
    const std::string name = info.fileName().toStdString();
    zip_source_t* source = zip_source_file(archive, path.constData(), 0, -1);
    zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source,
                                              ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE)
                               : -1;
    if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                              ZIP_CM_STORE, 0) != 0) {
      if (source && index < 0) zip_source_free(source);
      LogUtil::error(kTag, "压缩失败 " + name + " " + zipErrorText(zip_get_error(archive)));
      zip_discard(archive);  // nothing is written
      return false;
    }
  }
  // libzip writes to a temporary file and renames it on close.
  if (zip_close(archive) != 0) {
    LogUtil::error(kTag, "压缩失败 " + zipFilePath + " " + zipErrorText(zip_get_error(archive)));
    zip_discard(archive);
    return false;
  }
  return QFileInfo(QString::fromStdString(zipFilePath)).size() > 0;
}

std::vector<std::string> ArchiveFileManager::listAllSubDirectories(const std::string& directory) {
  const QDir dir(QString::fromStdString(directory));
  if (!dir.exists()) {
    LogUtil::error(kTag, directory + " 目录不存在");
    return {};
  }
  std::vector<std::string> names;
  for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                           QDir::Name)) {
    names.push_back(name.toStdString());
  }
  return names;
}

bool ArchiveFileManager::deleteFilePath(const std::string& path) {
  QDir dir(QString::fromStdString(path));
  if (QFileInfo(dir.path()).isDir() && !dir.removeRecursively()) {
    LogUtil::error(kTag, "删除文件夹时发生错误 " + path + " error:not everything could be removed");
    return false;
  }
  LogUtil::waring(kTag, "删除成功 " + path);
  return true;
}
