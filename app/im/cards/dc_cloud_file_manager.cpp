/*
 * Uploads and downloads a card's files and fetches their preview addresses from a web store, in
 * coroutines that report through a callback. A transfer picks the host by environment, fetches the
 * headers for the address and then sends its request. Upload and preview catch the errors of their
 * request and report them, while a download lets local file errors pass to its caller. Downloaded
 * data goes to a partial file that gets its final name only after the status, length and content
 * type are checked. A shared cancel token aborts whichever reply is running at that moment.
 */
#include "app/im/cards/dc_cloud_file_manager.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "app/services/cookie_utils.h"
#include "app/services/http_client.h"
#include "app/services/log_util.h"
#include "app/services/native_info.h"
#include "app/shell/controls/image_network.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/future.h"
#include "platform/engine/scheduler.h"
#include "platform/redaction/log_redaction.h"

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

constexpr char kTag[] = "DCCloudFileManager";
constexpr char kUploadPath[] = "/workflow/api/card/file/client/upload";
constexpr char kDownloadPath[] = "/workflow/api/card/file/client/download";
constexpr char kPreviewPath[] = "/workflow/api/card/file/client/preview";

// A download is written under this suffix until it is whole.
constexpr char kPartialSuffix[] = ".part";
// Enough of a transfer failure's text for the log and the caller.
constexpr size_t kMaxFailureText = 1024;

// The rename that completes a download lasts only once its folder is synced.
void syncFolderOf(const std::string& file) {
  const std::string folder = fs::path(file).parent_path().string();
  // A bare file name has an empty parent path, so the current folder is synced instead. Failing
  // here is ignored, because the file already has its name and only its survival of a crash is
  // less sure.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Redirects a download follows before it fails, as an HTTP client's default.
constexpr int kMaxRedirects = 5;

bool isRedirect(const QNetworkReply& reply) {
  // Without an HTTP status, as after a failed connection, the value is 0 and the reply counts as
  // no redirect.
  const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
  return a.scheme() == b.scheme() && a.host() == b.host() &&
         a.port(a.scheme() == "https" ? 443 : 80) == b.port(b.scheme() == "https" ? 443 : 80);
}

// A local file a download cannot write; passed on to the caller.
class CardFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One table serves both directions, from short type to content type and back; lookups take the
// first match.
const std::vector<std::pair<std::string, std::string>>& contentTypes() {
  static const std::vector<std::pair<std::string, std::string>> types = {
      {"IMAGE", "image/*"},
      {"TXT", "text/plain"},
      {"WORD", "application/msword"},
      {"EXCEL", "application/vnd.ms-excel"},
      {"PPT", "application/vnd.ms-powerpoint"},
      {"PDF", "application/pdf"},
      {"OTHER", "application/octet-stream"}};
  return types;
}

const std::map<std::string, std::string>& extensionTypes() {
  // Written by type for easy editing and turned round once, on the first call, into a map from
  // extension to type.
  static const std::map<std::string, std::string> types = [] {
    const std::vector<std::pair<std::string, std::vector<std::string>>> byType = {
        {"IMAGE",
         {"jpg", "jpeg", "bmp", "gif", "png", "cur", "svg", "svgz", "tif", "tiff", "ico", "jpe"}},
        {"TXT", {"txt"}},
        {"WORD", {"doc", "docx", "dot", "dotx", "wps"}},
        {"EXCEL", {"xls", "xlsx", "et", "xlt", "xltx", "csv"}},
        {"PPT", {"ppt", "pptx", "pot", "pps", "dps", "potx", "ppsx"}},
        {"PDF", {"pdf"}}};
    std::map<std::string, std::string> out;
    for (const auto& [type, extensions] : byType) {
      for (const auto& e : extensions) out[e] = type;
    }
    return out;
  }();
  return types;
}

std::string encoded(const std::string& value) {
  // Separators inside a value are escaped, so a file name such as "a&b=c" becomes "a%26b%3Dc" and
  // cannot split the query.
  return QUrl::toPercentEncoding(QString::fromStdString(value)).toStdString();
}

// Keeps the order of the fields and adds no leading "?", which the callers put in themselves.
std::string query(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    out += (out.empty() ? "" : "&") + encoded(name) + "=" + encoded(value);
  }
  return out;
}

// Asked anew for each request, so the id is that of the user at the time; without one, empty text
// is sent.
std::string staffUserId() { return cardCurrentUser()().staffUserId.value_or(""); }

// Queries and forms are built outside the coroutines: g++ 12 miscompiles
// braced lists of texts inside them.
std::string downloadQuery(const std::string& token, const std::string& fileId) {
  return query({{"interactivityToken", token}, {"fileId", fileId}, {"userId", staffUserId()}});
}

std::string previewQuery(const std::string& token, const std::string& fileId,
                         const std::string& fileName, int64_t fileSize) {
  return query({{"interactivityToken", token},
                {"fileId", fileId},
                {"fileName", fileName},
                {"fileSize", std::to_string(fileSize)},
                {"userId", staffUserId()}});
}

FormData uploadForm(const std::string& localPath, const std::string& token, const std::string& name,
                    int64_t size, const std::string& type) {
  // The file part carries the base name of the local path, while "name" is the caller's and may
  // differ. "size" is also the caller's figure and is not measured here.
  return FormData{
      {"file", FormFile{localPath, fs::path(localPath).filename().string(), std::nullopt}},
      {"interactivityToken", token},
      {"name", name},
      {"size", std::to_string(size)},
      {"type", type},
      {"userId", staffUserId()}};
}

// An answer of the store that does not fit what it must hold.
class CardFileAnswerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The JSON object the store answered with, as the HTTP client decoded it.
const json& answerObject(const HttpResponse& response) {
  if (!response.data.is_object()) throw CardFileAnswerError("the answer is no JSON object");
  return response.data;
}

// "code" is the number 200 (a text "200" is another code).
bool codeIs200(const json& body) {
  const auto found = body.find("code");
  // The number is compared as a double, so 200 and 200.0 are both accepted.
  return found != body.end() && found->is_number() && found->get<double>() == 200;
}

std::string dumped(const json& value) { return bounded_json::dump(value); }

// Leaves the request id and the file size at their defaults.
DCFileTransferResult result(DCFileTransferType type, std::string name, std::string fid,
                            DCFileTransferStatus status, std::string path) {
  DCFileTransferResult r;
  r.transferType = type;
  r.fileName = std::move(name);
  r.fid = std::move(fid);
  r.status = status;
  r.localFilePath = std::move(path);
  return r;
}

}  // namespace

json DCFileTransferResult::toJson() const {
  // The direction is written as 0 or 1 and the status as the number of its enum value, so
  // reordering that enum changes what readers of this JSON see.
  return json{{"transferType", transferType == DCFileTransferType::upload ? 0 : 1},
              {"fileName", fileName},
              {"requestId", requestId},
              {"fid", fid},
              {"status", static_cast<int>(status)},
              {"fileSize", fileSize},
              {"localFilePath", localFilePath}};
}

std::string DCFileTransferResult::toString() const {
  return std::string("DCFileTransferResult{transferType: DCFileTransferType.") +
         (transferType == DCFileTransferType::upload ? "upload" : "download") +
         ", fileName: " + fileName + ", requestId: " + std::to_string(requestId) + ", fid: " + fid +
         ", status: " + ::toString(status) + ", fileSize: " + std::to_string(fileSize) +
         ", localFilePath: " + localFilePath + "}";
}

void DCCancelToken::cancel() {
  if (cancelled_) return;
  // The flag is set before the abort runs, so code that the abort sets off already sees the token
  // as cancelled. A second cancel returns above and aborts nothing.
  cancelled_ = true;
  if (auto abort = std::move(abort_)) abort();
}

void DCCancelToken::setAbort(std::function<void()> abort) {
  abort_ = std::move(abort);
  // A cancel can come before there is a reply to abort, for instance while the address is being
  // fetched or between two redirects. The abort handed in afterwards then runs at once. Passing
  // null only clears the old one.
  if (cancelled_ && abort_) std::move(abort_)();
}

DCCloudFileManager::Hosts& DCCloudFileManager::hosts() {
  // The environment variables are read once, on the first call. The reference returned is to the
  // shared setting, so assigning to it changes the host of later transfers.
  static Hosts h = [] {
    Hosts out{"https://workflow-pre.velacord.example", "https://workflow.velacord.example"};
    if (const char* pre = std::getenv("VELACORD_CARD_FILE_PRE_URL")) out.preRelease = pre;
    if (const char* prod = std::getenv("VELACORD_CARD_FILE_URL")) out.production = prod;
    return out;
  }();
  return h;
}

// Expands group names and keeps other parts as they are: "video,pdf" becomes "mp4,avi,webm,pdf".
// Parts are not trimmed, so " video" with a leading space is not taken for the group.
std::string DCCloudFileManager::getAcceptType(const std::string& accept) {
  static const std::map<std::string, std::string> groups = {
      {"image", "jpg,png,jpeg,gif,bmp,webp,svg"},
      {"audio", "mp3,wav,ogg"},
      {"video", "mp4,avi,webm"}};
  std::string out;
  size_t start = 0;
  while (true) {
    const size_t comma = accept.find(',', start);
    const std::string part =
        accept.substr(start, comma == std::string::npos ? comma : comma - start);
    auto group = groups.find(part);
    // The comma depends on the position in the input and not on the output so far, so empty parts
    // keep their places.
    if (start > 0) out += ",";
    out += group != groups.end() ? group->second : part;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

std::string DCCloudFileManager::getDCFileContentType(const std::string& type) {
  for (const auto& [shortType, contentType] : contentTypes()) {
    if (shortType == type) return contentType;
  }
  return "application/octet-stream";
}

std::optional<std::string> DCCloudFileManager::reverseFileType(const std::string& contentType) {
  for (const auto& [shortType, type] : contentTypes()) {
    if (type == contentType) return shortType;
  }
  return std::nullopt;
}

std::string DCCloudFileManager::fileTypeOfExtension(const std::string& extension) {
  // Extensions are matched exactly, in lower case and without the dot: "pdf" gives "PDF", while
  // ".pdf" gives "OTHER".
  auto found = extensionTypes().find(extension);
  return found != extensionTypes().end() ? found->second : "OTHER";
}

bool DCCloudFileManager::isPreviewable(const std::string& extension) {
  static const std::vector<std::string> previewable = {
      "doc", "docm", "docx", "dot",  "dotm", "dotx", "wps",  "wpt",  "dps",
      "dpt", "potm", "potx", "pps",  "ppsm", "ppsx", "ppt",  "pptm", "pptx",
      "csv", "et",   "xls",  "xlsm", "xlsx", "xlt",  "xltm", "xltx", "pdf"};
  return std::find(previewable.begin(), previewable.end(), extension) != previewable.end();
}

QCoro::Task<std::string> DCCloudFileManager::dcCloudHost() {
  // Asked on every call rather than kept here; two environment names lead to the pre-release host
  // and any other to production.
  const std::string env = co_await NativeInfo::getDynamicConfigEnv();
  // A copy: returning the setting itself would move it away.
  std::string base =
      env == "rd-preonline" || env == "dev" ? hosts().preRelease : hosts().production;
  co_return base;
}

QCoro::Task<std::string> DCCloudFileManager::DCCloudUploadUrl() {
  // co_await binds tighter than +, so the path is appended to the finished host text and not to
  // the task.
  co_return co_await dcCloudHost() + kUploadPath;
}

QCoro::Task<std::string> DCCloudFileManager::dcCloudDownUrl() {
  co_return co_await dcCloudHost() + kDownloadPath;
}

QCoro::Task<std::string> DCCloudFileManager::DCCloudPreviewUrl() {
  co_return co_await dcCloudHost() + kPreviewPath;
}

QCoro::Task<std::map<std::string, std::string>> DCCloudFileManager::_getHeaders(std::string url) {
  auto heads = co_await CookieUtils::getHeader(std::move(url));
  // No headers is not an error: the request then goes out without them.
  co_return heads ? std::move(*heads) : std::map<std::string, std::string>{};
}

QCoro::Task<void> DCCloudFileManager::dcUploadCloudFile(std::string name, int64_t size,
                                                        std::string type, std::string token,
                                                        std::string localPath,
                                                        DCFileTransferCallback callback) {
  if (localPath.rfind("file://", 0) == 0) localPath.erase(0, 7);
  std::error_code ec;
  // With the error code, a path that cannot be examined counts as no file instead of throwing. A
  // size of 0 is refused with the same message.
  if (!fs::is_regular_file(localPath, ec) || size == 0) {
    callback(result(DCFileTransferType::upload, name, "", DCFileTransferStatus::failed, localPath),
             std::string("file not exist"));
    LogUtil::error(kTag, "上传失败: 文件不存在 " + localPath);
    co_return;
  }
  // Starts as a failure, and only the branch that has read a file id turns it into done, so the
  // other ways out need not set the status.
  DCFileTransferResult outcome =
      result(DCFileTransferType::upload, "", "", DCFileTransferStatus::failed, localPath);
  std::optional<std::string> error;
  try {
    const std::string url = co_await DCCloudUploadUrl();
    const auto heads = co_await _getHeaders(url);
    HttpRequestOptions options;
    options.method = "POST";
    options.url = url;
    for (const auto& [head, value] : heads) options.setHeader(head, value);
    options.data = uploadForm(localPath, token, name, size, type);
    LogUtil::info(kTag, "上传开始 data: [file, interactivityToken, name, size, type, userId] " +
                            name + " " + std::to_string(size) + " " + type);
    // Only the sending has its limit; the answer takes as long as the store needs.
    HttpClient client(HttpClient::PhaseTimeouts{0, kUploadSendTimeoutMs, 0});
    const HttpResponse response = co_await client.request(std::move(options));
    if (response.statusCode == 200) {
      const json& body = answerObject(response);
      // The store can refuse inside an HTTP 200 answer, for example with "code" 500. The callback
      // then gets the status failed without an error text, and the body goes only to the log.
      if (codeIs200(body)) {
        const auto data = body.find("data");
        // The key is checked first because operator[] on a const JSON object requires it to exist.
        const json* fileId = data != body.end() && data->is_object() && data->contains("fileId")
                                 ? &(*data)["fileId"]
                                 : nullptr;
        if (!fileId || !fileId->is_string())
          throw CardFileAnswerError("the answer holds no file id: " + dumped(body));
        LogUtil::info(kTag, "上传成功: " + dumped(body));
        outcome = result(DCFileTransferType::upload, name, fileId->get<std::string>(),
                         DCFileTransferStatus::done, localPath);
      } else {
        LogUtil::waring(kTag, "上传失败: " + dumped(body));
        outcome.fileName = name;
      }
    } else {
      LogUtil::waring(kTag, "上传失败: " + std::to_string(response.statusCode));
      error = std::to_string(response.statusCode);
    }
  } catch (const std::exception& e) {
    LogUtil::error(kTag, std::string("上传失败: ") + e.what());
    error = e.what();
  }
  // Called outside the try block, so an exception thrown by the callback is not taken for a failed
  // upload and reported a second time.
  callback(outcome, error);
}

// Transfer failures reach the callback, but a local file that cannot be written throws
// CardFileError without calling it, so a caller has to handle both. The parameters are taken by
// value because the coroutine still uses them after its caller has moved on.
QCoro::Task<void> DCCloudFileManager::dcDownloadCloudFile(
    std::shared_ptr<DCCancelToken> cancelToken, std::string fileId, std::string localPath,
    std::string token, DCFileTransferCallback callback) {
  // A token of its own spares the code below any null check.
  if (!cancelToken) cancelToken = std::make_shared<DCCancelToken>();
  const std::string url = co_await dcCloudDownUrl() + "?" + downloadQuery(token, fileId);
  const auto heads = co_await _getHeaders(url);
  // An occupied name is replaced by a numbered one, so the callback's path, not the requested one,
  // tells where the file is.
  const auto chosen = checkFilePath(localPath);
  if (!chosen) {
    LogUtil::waring(kTag, "下载失败: no free file name for " + localPath);
    callback(
        result(DCFileTransferType::download, "", fileId, DCFileTransferStatus::failed, localPath),
        "no free file name for " + localPath);
    co_return;
  }
  LogUtil::info(kTag, "下载开始 filePath:" + *chosen);
  // The body takes the chosen name only once it is whole and on disk, so a
  // crash or a cut transfer never leaves a short file that looks complete.
  const std::string partial = *chosen + kPartialSuffix;
  deleteErrorFile(partial);  // left by a run that crashed
  // Shared with the reply's handler, which may still hold the file when this coroutine ends.
  auto file = std::make_shared<QFile>(QString::fromStdString(partial));
  // NewOnly fails if the file exists, which is why a leftover partial file is removed just before.
  if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    throw CardFileError("cannot write " + partial + ": " + file->errorString().toStdString());
  }

  // The application's manager: one held by this transfer would keep its
  // network thread working through the process's exit while the transfer
  // waits. Redirects are followed here, so that the host's headers for the
  // store go only to the store's own origin, never to another address it
  // sends us to.
  QNetworkAccessManager& manager = imageNetwork();
  const QUrl storeUrl(QString::fromStdString(url));
  QUrl target = storeUrl;
  bool atStore = true;
  auto writeFailed = std::make_shared<bool>(false);
  QNetworkReply* reply = nullptr;
  // One request per round. With a limit of 5 redirects there are at most 6 requests, and a sixth
  // reply that redirects again is treated as the final answer and fails on its status.
  for (int redirects = 0;; ++redirects) {
    QNetworkRequest request(target);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (atStore) {
      for (const auto& [head, value] : heads) {
        request.setRawHeader(QByteArray::fromStdString(head), QByteArray::fromStdString(value));
      }
    }
    reply = manager.get(request);
    // Becomes null when the reply is deleted, so a cancel that comes late does not touch a dead
    // object.
    QPointer<QNetworkReply> guarded(reply);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, file, writeFailed] {
      // Read even for a redirect, so that its body does not pile up in the reply.
      const QByteArray piece = reply->readAll();
      // A redirect's own body is no part of the file.
      if (isRedirect(*reply)) return;
      // A short write, as on a full disk, ends the transfer through the abort; the flag tells the
      // code after the loop that the fault was local.
      if (file->write(piece) != piece.size()) {
        *writeFailed = true;
        reply->abort();
      }
    });
    engine::Completer<bool> finished;
    // Resumed from the loop, never inside the reply's own signal: an abort
    // finishes at once, and ending the transfer destroys the reply.
    QObject::connect(reply, &QNetworkReply::finished, reply, [finished] {
      engine::Scheduler::current().singleShot(0, [finished] { finished.complete(true); });
    });
    // Must follow the connection to finished: with a token already cancelled the abort runs right
    // here, and its signal would otherwise be missed and the wait below never end.
    cancelToken->setAbort([guarded] {
      if (guarded) guarded->abort();
    });
    co_await finished.future();
    // Between two replies there is nothing to abort. A cancel in that gap sets the flag, and the
    // next setAbort acts on it.
    cancelToken->setAbort(nullptr);
    const QByteArray location = reply->rawHeader("Location");
    // The loop ends on an error, a real answer, a redirect without an address, or the limit. In
    // each case this last reply is the one judged below.
    if (reply->error() != QNetworkReply::NoError || !isRedirect(*reply) || location.isEmpty() ||
        redirects == kMaxRedirects) {
      break;
    }
    target = reply->url().resolved(QUrl(QString::fromUtf8(location)));
    // Once a redirect has left the store's origin this stays false, so the headers are withheld
    // even if a later redirect leads back.
    atStore = atStore && sameOrigin(target, storeUrl);
    reply->readAll();
    reply->deleteLater();
  }
  // Picks up bytes that no readyRead has delivered yet.
  const QByteArray rest = isRedirect(*reply) ? QByteArray() : reply->readAll();
  const bool restWritten = file->write(rest) == rest.size();
  // flush hands Qt's buffer to the system and fsync puts it on disk. Both need the open file, so
  // they come before close, and they must precede the rename for the final name to stand for whole
  // data.
  const bool synced = file->flush() && ::fsync(file->handle()) == 0;
  const qint64 written = file->size();
  file->close();
  // Deletion waits for the event loop, and the reply is still read below. That works because
  // nothing after this point suspends; a co_await added further down would let the reply be
  // deleted first.
  reply->deleteLater();

  // Checked before the reply's own error, since the abort after a failed write leaves one there
  // too and would make a local fault look like a network failure.
  if (*writeFailed || !restWritten || !synced) {
    deleteErrorFile(partial);
    throw CardFileError("cannot write " + partial);
  }
  // Stays empty on success. The checks run from transfer error to status to length, and the first
  // that fails gives the text. An announced 1000 bytes with 600 written is a failure, but the
  // length is not compared for an encoded body, where the announced figure counts the encoded
  // bytes.
  std::string failure;
  const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() != QNetworkReply::NoError) {
    // Qt's text names the whole address, the card's interactivity token in its query too.
    failure = redactedExcerpt(reply->errorString().toStdString(), kMaxFailureText);
  } else if (httpStatus < 200 || httpStatus >= 300) {
    // No success, nor a redirect past the last one followed, carries the file.
    failure = "answer status " + std::to_string(httpStatus);
  } else if (const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
             announced.isValid() && reply->rawHeader("Content-Encoding").isEmpty() &&
             announced.toLongLong() != written) {
    failure = "body of " + std::to_string(written) + " bytes where " +
              std::to_string(announced.toLongLong()) + " were announced";
  }
  if (!failure.empty()) {
    // Looked at only after a failure: a cancel that comes when the body is already whole does not
    // discard the file. A cancelled transfer is reported as paused, with the failure text beside
    // it.
    const bool cancelled = cancelToken->isCancelled();
    LogUtil::waring(kTag, "下载失败: " + failure);
    // No transfer resumes here: a partial file would only look like a whole one.
    deleteErrorFile(partial);
    callback(
        result(DCFileTransferType::download, "", fileId,
               cancelled ? DCFileTransferStatus::paused : DCFileTransferStatus::failed, *chosen),
        failure);
    co_return;
  }
  std::string headText;
  for (const auto& [name, value] : reply->rawHeaderPairs()) {
    // Set-Cookie and the like carry the session.
    const std::string head = name.toStdString();
    headText += head + ": " + (isSecretName(head) ? "***" : value.toStdString()) + "; ";
  }
  LogUtil::info(kTag, "下载成功: " + fileId + " " + headText);
  const std::string contentType = reply->rawHeader("Content-Type").toStdString();
  DCFileTransferStatus status = DCFileTransferStatus::done;
  // Searched for within the header, as it may continue with "; charset=utf-8". This failure is
  // reported without an error text, so callers have to look at the status and not only at the
  // error.
  if (contentType.find("application/json") != std::string::npos) {
    // The service sent an error object instead of the file.
    deleteErrorFile(partial);
    status = DCFileTransferStatus::failed;
  } else {
    std::error_code ec;
    // Both names are in one folder, so the rename moves no data: the final name appears at once,
    // with the whole file behind it.
    fs::rename(partial, *chosen, ec);
    if (ec) {
      deleteErrorFile(partial);
      throw CardFileError("cannot write " + *chosen + ": " + ec.message());
    }
    syncFolderOf(*chosen);
  }
  callback(result(DCFileTransferType::download, "", fileId, status, *chosen), std::nullopt);
}

QCoro::Task<void> DCCloudFileManager::dcPreviewUrlFetch(std::string fileId, std::string fileName,
                                                        int64_t fileSize, std::string token,
                                                        DCPreviewCallback callback) {
  std::optional<std::string> previewUrl;
  try {
    const std::string base = co_await DCCloudPreviewUrl();
    const auto heads = co_await _getHeaders(base);
    HttpRequestOptions options;
    options.url = base + "?" + previewQuery(token, fileId, fileName, fileSize);
    for (const auto& [head, value] : heads) options.setHeader(head, value);
    // The query is left out of the log because it carries the interactivity token.
    LogUtil::info(kTag, "获取预览链接 url: " + base);
    HttpClient client(int64_t{0});
    const HttpResponse response = co_await client.request(std::move(options));
    // Read before the status is looked at, since the refusal below logs it too. An error page that
    // is no JSON object therefore ends in the catch block.
    const json& body = answerObject(response);
    if (response.statusCode == 200 && codeIs200(body)) {
      const auto data = body.find("data");
      // A missing or null "data" is accepted and gives no address, while a number or an object
      // there is an error.
      if (data != body.end() && !data->is_null() && !data->is_string())
        throw CardFileAnswerError("the preview address is no text: " + dumped(body));
      LogUtil::info(kTag, "获取预览链接成功: " + dumped(body));
      if (data != body.end() && data->is_string()) previewUrl = data->get<std::string>();
    } else {
      LogUtil::waring(
          kTag, "获取预览链接失败: " + std::to_string(response.statusCode) + " " + dumped(body));
    }
  } catch (const std::exception& e) {
    LogUtil::waring(kTag, std::string("获取预览链接失败: ") + e.what());
  }
  // Every failure caught or logged above arrives here as no address; the reason is only in the
  // log.
  callback(previewUrl);
}

// Returns the path itself when it is free, else the first free numbered name: "report.pdf" leads
// to "report(0).pdf", then "report(1).pdf". After kMaxNameTries occupied names it gives up with
// none.
std::optional<std::string> DCCloudFileManager::checkFilePath(const std::string& path) {
  std::error_code ec;
  const fs::path requested(path);
  // A path that cannot be examined counts as free here; the trouble then shows when the file is
  // opened.
  if (!fs::exists(requested, ec)) return path;
  const std::string name = requested.filename().string();
  const size_t firstDot = name.find('.');
  const size_t lastDot = name.rfind('.');
  // Without a dot, firstDot is npos and the whole name is the stem: "notes" becomes "notes(0)".
  const std::string stem = name.substr(0, firstDot);
  const std::string extension = lastDot == std::string::npos ? "" : name.substr(lastDot);
  for (int i = 0; i < kMaxNameTries; ++i) {
    const fs::path candidate =
        requested.parent_path() / (stem + "(" + std::to_string(i) + ")" + extension);
    if (!fs::exists(candidate, ec)) return candidate.string();
  }
  return std::nullopt;
}

void DCCloudFileManager::deleteErrorFile(const std::string& path) {
  std::error_code ec;
  // Both calls take the error code, so a failed cleanup does not throw and hide the failure that
  // led to it. A missing file is fine.
  if (fs::exists(path, ec)) fs::remove(path, ec);
}
