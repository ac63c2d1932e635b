/*
 * Reads the confirmation list's data, holds it while the user edits the list, and sends the
 * outcome to the host. initData fills the model, then setChecked, setAtBottom and removeVideo
 * change it; a stored change emits changed(), which carries no detail, so listeners reread what
 * they show. Sending or cancelling posts a message and leaves the model as it is.
 */
#include "app/im/panels/video_view_model.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/l10n/s.h"
#include "app/services/local_report.h"
#include "app/services/report_data.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

using Json = nlohmann::ordered_json;

namespace {

constexpr int64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024, kTB = kGB * 1024;

// The result refers into map, so map must outlive it. A key with a null value passes here and is
// refused by the caller's type check.
const Json& required(const Json& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end()) throw VideoListFormatError(std::string("video list without ") + key);
  return *it;
}

std::string text(const Json& map, const char* key) {
  const Json& value = required(map, key);
  if (!value.is_string()) throw VideoListFormatError(std::string(key) + " is no text");
  return value.get<std::string>();
}

int64_t whole(const Json& value, const char* key) {
  if (!value.is_number_integer()) throw VideoListFormatError(std::string(key) + " is no integer");
  return value.get<int64_t>();
}

// Rounds up without first adding to bytes, which could overflow: 1025 over 1024 is 1 with a rest,
// so 2, while 2048 stays 2.
int64_t roundedUp(int64_t bytes, int64_t unit) { return bytes / unit + (bytes % unit ? 1 : 0); }

std::string oneDecimal(int64_t bytes, int64_t unit, const char* suffix) {
  char out[64];
  std::snprintf(out, sizeof out, "%.1f%s", static_cast<double>(bytes) / static_cast<double>(unit), suffix);
  return out;
}

std::string lastComponent(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

VideoItem VideoItem::fromMap(const Json& map) {
  if (!map.is_object()) throw VideoListFormatError("video is no map");
  VideoItem item;
  item.name = text(map, "name");
  item.duration = whole(required(map, "duration"), "duration");
  item.size = whole(required(map, "size"), "size");
  item.imagePath = text(map, "imagePath");
  item.filePath = text(map, "filePath");
  return item;
}

Json VideoItem::toMap() const {
  return Json{{"name", name}, {"size", size}, {"duration", duration}, {"imagePath", imagePath},
              {"filePath", filePath}};
}

std::string VideoItem::getFileName() const { return lastComponent(filePath); }

std::string VideoItem::formatFileName() const {
  // Counted in characters, not bytes: names are often Chinese.
  const QString base = QString::fromStdString(getFileName());
  const auto dot = base.lastIndexOf(QLatin1Char('.'));
  const QString ext = dot < 0 ? QString() : base.mid(dot);
  QString stem = base;
  if (!ext.isEmpty()) stem.remove(ext);
  const auto n = stem.size(), e = ext.size();
  QString shown;
  // A long stem loses its middle and keeps a short extension: "holiday_recording_2024.mp4" has 22
  // + 4 characters and becomes "holiday_recor...24.mp4". An extension of 7 or more, dot included,
  // is cut itself once the whole reaches 22.
  if (n > 15 && e < 7)
    shown = stem.left(13) + "..." + stem.right(2) + ext;
  else if (n + e < 22 || e < 7)
    shown = stem + ext;
  else if (n > 15)
    shown = stem.left(14) + "..." + ext.right(6);
  else
    shown = stem + ext.left(3) + "..." + ext.right(2);
  return shown.toStdString();
}

// The tests run from the largest unit down: 4294967296 gives "4GB", one byte more "5GB".
std::string shortFileSize(int64_t s) {
  if (s >= kTB) return std::to_string(roundedUp(s, kTB)) + "TB";
  if (s >= kGB) return std::to_string(roundedUp(s, kGB)) + "GB";
  if (s >= kMB) return std::to_string(roundedUp(s, kMB)) + "MB";
  if (s < kKB) return std::to_string(s) + " B";
  return std::to_string(roundedUp(s, kKB)) + "KB";
}

std::string VideoItem::formatFileSize() const {
  if (size >= kTB) return oneDecimal(size, kTB, " TB");
  if (size >= kGB) return oneDecimal(size, kGB, " GB");
  if (size >= kMB) return oneDecimal(size, kMB, " MB");
  if (size < kKB) return std::to_string(size) + " B";
  return oneDecimal(size, kKB, " KB");
}

// Minutes are not split into hours: 3725 seconds give "62:05". They stop at 999 while the seconds
// go on, so 60005 gives "999:05".
std::string VideoItem::formatDuration() const {
  if (duration < 0) return "00:00";
  char out[32];
  std::snprintf(out, sizeof out, "%02lld:%02lld",
                static_cast<long long>(std::min<int64_t>(duration / 60, 999)),
                static_cast<long long>(duration % 60));
  return out;
}

// Types 2 and 3 share one text; a type other than 1, 2, 3 and 7 gets the text without a size.
std::string videoLimitMessage(const S& s, int64_t largeFileSize, int64_t chatType) {
  const std::string limit = shortFileSize(largeFileSize);
  switch (chatType) {
    case 1:
      return s.video_list_limit_message_single(limit);
    case 2:
    case 3:
      return s.video_list_limit_message_group(limit);
    case 7:
      return s.video_list_limit_message_public(limit);
    default:
      return s.video_list_over_limit();
  }
}

// Emits even when the value is unchanged, so a slot of changed() that calls this needs its own
// check or it would run again and again.
void VideoViewModel::setChecked(bool checked) {
  isChecked_ = checked;
  emit changed();
}

void VideoViewModel::setAtBottom(bool atBottom) {
  isAtBottom_ = atBottom;
  emit changed();
}

void VideoViewModel::initData(const Json& data) {
  if (!data.is_object()) throw VideoListFormatError("video list data is no map");
  // Everything is read before anything is taken.
  const std::string displayName = text(data, "displayName");
  const int64_t largeFileSize = whole(required(data, "largeFileSize"), "largeFileSize");
  const int64_t chatType = whole(required(data, "chatType"), "chatType");
  const int64_t chatId = whole(required(data, "chatId"), "chatId");
  bool checked = true;
  // A missing choice means checked. When present it has to be an integer: a JSON true is refused
  // just as text is.
  if (auto it = data.find("originVideo"); it != data.end()) checked = whole(*it, "originVideo") != 0;
  const Json& list = required(data, "items");
  if (!list.is_array()) throw VideoListFormatError("items is no list");
  std::vector<VideoItem> items;
  for (const auto& entry : list) items.push_back(VideoItem::fromMap(entry));

  // A listener runs six times from here on and sees new values beside old ones until the last. The
  // videos come last, so rows built from them find the size limit and the chat type in place.
  displayName_ = displayName;
  emit changed();
  largeFileSize_ = largeFileSize;
  emit changed();
  chatType_ = chatType;
  emit changed();
  chatId_ = chatId;
  emit changed();
  setChecked(checked);
  items_ = std::move(items);
  emit changed();
}

void VideoViewModel::onClickSend() {
  Json items = Json::array();
  for (const VideoItem& item : items_) items.push_back(item.toMap());
  // originVideo goes out as a boolean, although initData reads an integer. Nothing here waits for
  // the host's answer.
  engine::detach(DesktopChannelManager::instance().sendMessage(
      "send_video_list",
      Json{{"originVideo", isChecked_}, {"chatType", chatType_}, {"chatId", chatId_}, {"items", items}}));
}

void VideoViewModel::onClickCancel() {
  engine::detach(DesktopChannelManager::instance().sendMessage("cancel_send_video"));
}

void VideoViewModel::removeVideo(int index) {
  // The last video stays, so this never empties the list. Later videos move down by one, so an
  // index held elsewhere is stale after a removal.
  if (items_.size() <= 1 || index < 0 || index >= static_cast<int>(items_.size())) return;
  items_.erase(items_.begin() + index);
  emit changed();
}

void VideoViewModel::reportClick(const std::string& code) {
  ReportData report;
  report.repId = "10002.6.20";
  report.repType = "click";
  report.repParams = Json{{"name", code}};
  LocalReport::uploadLocalReport(report);
}
