#pragma once
// The confirmation list shown before videos go into a chat ("/VideoListPage"):
// a white card with the chat's name, one row per video (thumbnail or type
// icon, name, size, duration or the size-limit warning, a delete button while
// more than one is left), the "Original video" choice and Cancel / Send. The
// window is fitted to the card each time the card's height changes.
#include <QImage>
#include <QWidget>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "app/im/panels/video_view_model.h"

class MeasureSize;
class QScrollArea;
class VideoListPage;

class VideoRow : public QWidget {
 public:
  static constexpr int kHeight = 56;

  VideoRow(const VideoItem& item, int index, bool deletable, VideoListPage& page, QWidget* parent);
  const VideoItem& item() const { return item_; }
  bool tooLarge() const { return tooLarge_; }
  // What the row shows; empty where a part is not shown.
  QString nameText() const;
  QString sizeText() const;
  QString durationText() const { return duration_; }
  QString limitText() const { return limit_; }
  bool showsThumbnail() const { return !thumbnail_.isNull(); }
  QWidget* deleteButton() const { return delete_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  VideoItem item_;
  bool tooLarge_;
  QString duration_;
  QString limit_;
  QImage thumbnail_;
  QWidget* delete_ = nullptr;
};

class VideoListPage : public QWidget {
 public:
  static constexpr int kCardWidth = 432;
  static constexpr int kTitleHeight = 44;
  static constexpr int kListMaxHeight = 344;
  static constexpr int kRowSpacing = 16;
  static constexpr int kBandHeight = 64;
  static constexpr int kBandFromCount = 6;
  static constexpr int kBottomDelayMs = 150;
  static constexpr const char* kPageName = "/VideoListPage";
  static constexpr const char* kLogTag = "VideoListPage";

  // VideoListFormatError when the route data does not read.
  explicit VideoListPage(const nlohmann::ordered_json& data, QWidget* parent = nullptr);
  ~VideoListPage() override;

  VideoViewModel& model() { return model_; }
  QWidget* card() const { return card_; }
  QScrollArea* list() const { return list_; }
  const std::vector<VideoRow*>& rows() const { return rows_; }
  QString title() const;
  bool bandShown() const;
  QWidget* checkBox() const { return checkBox_; }
  QWidget* checkText() const { return checkText_; }
  QWidget* cancelButton() const { return cancel_; }
  QWidget* sendButton() const { return send_; }
  // The height last asked of the host (0 before the first fitting).
  int requestedHeight() const { return lastHeight_; }

  // A delete button's click: the video goes and the click is reported.
  void removeRow(int index);
  static void registerPage();

 protected:
  // The card's shadow.
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuildList();
  void rebuildBottomBar();
  void updateBand();
  void onScroll();
  void fitWindow(const QSize& size);

  VideoViewModel model_;
  MeasureSize* measure_ = nullptr;
  QWidget* card_ = nullptr;
  QWidget* titleBar_ = nullptr;
  QScrollArea* list_ = nullptr;
  QWidget* rowsBox_ = nullptr;
  QWidget* band_ = nullptr;
  QWidget* bottomBar_ = nullptr;
  QWidget* checkBox_ = nullptr;
  QWidget* checkText_ = nullptr;
  QWidget* cancel_ = nullptr;
  QWidget* send_ = nullptr;
  std::vector<VideoRow*> rows_;
  bool shownChecked_ = false;
  int lastHeight_ = 0;
};
