#pragma once
// The hosts of the render view that show many members: the gallery tile,
// and the video strip of the right panel with its entries. The strip also
// decides who is on screen: only entries at least 70 % visible get small
// video, and visible-member updates are gathered to one per 200 ms.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/meeting/content/conf_render_view.h"

class FixedExtentRowColumn;
class QScrollArea;
class ScrollViewIndexWidget;

// The avatar diameter of a gallery tile of `width`.
double galleryAvatarDiameter(double width);

class GalleryMemberItem : public QWidget {
 public:
  GalleryMemberItem(double width, double height, MemberPtr member,
                    std::function<void(const MemberPtr&)> onDoubleTap,
                    ConfRenderViewHolders holders, QWidget* parent = nullptr);
  ConfRenderView* renderView() const { return view_; }
  bool showsSpeakerBorder() const { return border_; }

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void refreshBorder();
  MemberPtr member_;
  std::function<void(const MemberPtr&)> onDoubleTap_;
  // The double click, when its click ends.
  SharedContentTaps taps_;
  ConfRenderViewHolders holders_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ConfRenderView* view_ = nullptr;
  // Over the render view: the speaking border.
  QWidget* borderLayer_ = nullptr;
  bool border_ = false;
};

class ConfVideoListMemberWidget : public QWidget {
 public:
  static constexpr int kWidth = 284;
  static constexpr int kHeight = 160;
  ConfVideoListMemberWidget(bool isShareItem, MemberPtr member,
                            std::function<void(const MemberPtr&)> onDoubleTap,
                            ConfRenderViewHolders holders, QWidget* parent = nullptr);
  ConfRenderView* renderView() const { return view_; }
  bool isShareItem() const { return isShareItem_; }
  bool showsSpeakerBorder() const { return border_; }
  QSize sizeHint() const override { return QSize(kWidth + 4, kHeight + 4); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refreshBorder();
  bool isShareItem_;
  MemberPtr member_;
  ConfRenderViewHolders holders_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ConfRenderView* view_ = nullptr;
  bool border_ = false;
};

class ZelkMediaVideoListWidget : public QWidget {
 public:
  static constexpr int kMaxHeight = 1040;
  static constexpr int kItemExtent = 168;
  static constexpr int64_t kUpdateDelayMs = 200;
  static constexpr int kScrollBarWidth = 6;

  explicit ZelkMediaVideoListWidget(ConfRenderViewHolders holders, QWidget* parent = nullptr);
  ~ZelkMediaVideoListWidget() override;

  QScrollArea* scrollArea() const { return area_; }
  QWidget* listBox() const { return box_; }
  std::vector<ConfVideoListMemberWidget*> entries() const;
  bool updatePending() const { return pending_; }
  int contentBuilds() const { return builds_; }
  double savedOffset() const { return savedOffset_; }

  void _delayUpdateVisible(const std::string& reason);
  void _updateVisibleMembers(int64_t first, int64_t last, const std::string& reason);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void rebuild();

  ConfRenderViewHolders holders_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ScrollViewIndexWidget* index_ = nullptr;
  QScrollArea* area_ = nullptr;
  FixedExtentRowColumn* column_ = nullptr;
  QWidget* box_ = nullptr;
  bool pending_ = false;
  bool built_ = false;
  int64_t flag_ = -1;
  int64_t speaker_ = -1;
  int builds_ = 0;
  double savedOffset_ = 0;
};
