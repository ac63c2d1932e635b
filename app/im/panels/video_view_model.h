#pragma once
// The videos the user is about to send into a chat ("/VideoListPage"): the
// record of one video with the texts of its row, and the view model of the
// confirmation list (the chat, its size limit, the "Original video" choice
// and the videos), which answers the host with the list or a cancel.
#include <QObject>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <vector>

class S;

class VideoListFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct VideoItem {
  std::string name;
  int64_t duration = 0;
  int64_t size = 0;
  std::string imagePath;
  std::string filePath;

  static VideoItem fromMap(const nlohmann::ordered_json& map);
  nlohmann::ordered_json toMap() const;
  std::string getFileName() const;
  std::string formatFileName() const;
  std::string formatFileSize() const;
  std::string formatDuration() const;
};

// A size in its short form ("4GB", "512 B"), each unit rounded up.
std::string shortFileSize(int64_t bytes);
// The warning of a video at or over `largeFileSize` in a chat of `chatType`.
std::string videoLimitMessage(const S& s, int64_t largeFileSize, int64_t chatType);

class VideoViewModel : public QObject {
  Q_OBJECT

 public:
  static constexpr int64_t kDefaultLargeFileSize = 4294967296;

  bool isChecked() const { return isChecked_; }
  bool isAtBottom() const { return isAtBottom_; }
  int64_t largeFileSize() const { return largeFileSize_; }
  int64_t chatType() const { return chatType_; }
  int64_t chatId() const { return chatId_; }
  const std::string& displayName() const { return displayName_; }
  const std::vector<VideoItem>& items() const { return items_; }
  bool tooLarge(const VideoItem& item) const { return item.size >= largeFileSize_; }

  void setChecked(bool checked);
  void setAtBottom(bool atBottom);
  // Reads the route's object; VideoListFormatError for a missing key or a
  // value of another type (nothing is taken then).
  void initData(const nlohmann::ordered_json& data);
  void onClickSend();
  void onClickCancel();
  // Removes the video at `index` while more than one is left.
  void removeVideo(int index);
  // The click report "10002.6.20" with its code.
  static void reportClick(const std::string& code);

 signals:
  void changed();

 private:
  bool isChecked_ = false;
  bool isAtBottom_ = false;
  int64_t largeFileSize_ = kDefaultLargeFileSize;
  int64_t chatType_ = 0;
  int64_t chatId_ = 0;
  std::string displayName_;
  std::vector<VideoItem> items_;
};
