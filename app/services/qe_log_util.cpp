#include "app/services/qe_log_util.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "app/services/api2_host.h"
#include "app/services/archive_file_manager.h"
#include "app/services/client_settings.h"
#include "app/services/json_text.h"
#include "app/services/log_util.h"
#include "app/shell/app_runtime.h"
#include "platform/engine/scheduler.h"

namespace {

constexpr char kTag[] = "QELogUtil";
constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string field(const std::string& text, size_t index) {
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) {
    start = text.find('_', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  return text.substr(start, text.find('_', start) - start);
}

// The conference id names a file in the temporary folder: it must stay one
// plain name.
bool isPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

std::string QELogUtil::signature(const std::string& token, const std::string& nonce,
                                 int64_t timestamp) {
  std::array<std::string, 3> parts = {token, nonce, std::to_string(timestamp)};
  std::sort(parts.begin(), parts.end());
  const std::string joined = parts[0] + parts[1] + parts[2];
  return QCryptographicHash::hash(QByteArray::fromStdString(joined), QCryptographicHash::Sha1)
      .toHex()
      .toStdString();
}

std::string QELogUtil::makeNonce() {
  std::string nonce;
  for (int i = 0; i < 16; ++i) nonce += kAlphabet[QRandomGenerator::system()->bounded(62)];
  return nonce;
}

QCoro::Task<bool> QELogUtil::uploadVoIPRecordFiles(int64_t uid, std::string traceId,
                                                   std::string plat, std::string directoryPath) {
  const std::string cid = field(traceId, 1);
  if (!isPlainName(cid)) {
    LogUtil::error(kTag, "压缩失败 cid:" + cid + " traceID:" + traceId + " (no conference id)");
    co_return false;
  }
  // A folder of our own (mode 0700): a fixed name in the shared temporary
  // folder could already be someone else's file or link.
  QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/velacord-upload-XXXXXX"));
  if (!folder.isValid()) {
    LogUtil::error(kTag, "压缩失败 cid:" + cid + " traceID:" + traceId + " (" +
                             folder.errorString().toStdString() + ")");
    co_return false;
  }
  const std::string zipPath = folder.filePath(QString::fromStdString(cid + ".zip")).toStdString();
  if (!co_await ArchiveFileManager::zipFile(zipPath, directoryPath)) {
    LogUtil::error(kTag, "压缩失败 cid:" + cid + " traceID:" + traceId);
    co_return false;
  }
  LogUtil::info(kTag, "压缩成功 cid:" + cid + " traceID:" + traceId);
  const std::string nonce = makeNonce();
  const int64_t timestamp = engine::now() / 1000;
  const nlohmann::ordered_json params = {
      {"nonce", nonce},
      {"version", QCoreApplication::applicationVersion().toStdString()},
      {"logname", cid},
      {"uid", uid},
      {"signature", signature(ClientSettings::instance().logUploadToken, nonce, timestamp)},
      {"timestamp", timestamp},
      {"file_ext", "zip"},
      {"trace_id", traceId},
      {"plat", plat},
      {"type", "voip_feedback"},
      {"zipFilePath", zipPath}};
  channels::EncodableValue answer;
  std::string failure;
  Front2NAMessage upload{"front_msg_type_custom", "upload_zip_files_voip", toJsonText(params)};
  try {
    answer = co_await AppRuntime::instance().api2Host.toHostMessage(std::move(upload));
  } catch (const std::exception& e) {
    failure = e.what();
  }
  QFile::remove(QString::fromStdString(zipPath));
  const bool deleted = !QFile::exists(QString::fromStdString(zipPath));
  const std::string ret = failure.empty() ? hostValueText(answer) : failure;
  const bool* ok = answer.getIf<bool>();
  if (failure.empty() && ok && *ok) {
    LogUtil::waring(kTag, "上传完成 ret:" + ret + " deleted:" + (deleted ? "true" : "false"));
    co_return true;
  }
  LogUtil::error(kTag, "上传完成 失败 ret:" + ret + " deleted:" + (deleted ? "true" : "false"));
  co_return false;
}
