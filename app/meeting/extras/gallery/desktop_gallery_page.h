#pragma once
// The gallery display mode's page: the member tiles of the gallery model
// page by page, arrows to step between pages, and a tag naming who speaks.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/meeting/content/conf_render_view.h"

class GalleryMemberItem;
class QLabel;
class QVariantAnimation;
class ZelkGalleryPageViewModel;

// A picture button with hover, pressed and disabled pictures.
class GalleryHoverPicButton : public QWidget {
 public:
  struct Args {
    QString imagePath;
    std::optional<QString> hoverImagePath;
    bool disabled = false;
    std::function<void()> onPressed;
    std::optional<double> width;
    std::optional<double> height;
  };
  explicit GalleryHoverPicButton(Args args, QWidget* parent = nullptr);

  bool hovered = false;
  bool pressed = false;
  // The picture shown now.
  QString picturePath() const;
  QWidget* picture() const { return picture_; }
  void _handleHover(bool value);
  void _handlePress(bool value);

 private:
  void build();
  Args args_;
  bool disabled_ = false;
  QWidget* picture_ = nullptr;
  QWidget* region_ = nullptr;
};

// The tiles of a single page in centred wrapping rows.
class ZelkFirstPageGridView : public QWidget {
 public:
  ZelkFirstPageGridView(std::vector<MemberPtr> members,
                        std::shared_ptr<ZelkGalleryPageViewModel> model,
                        ConfRenderViewHolders holders, QWidget* parent = nullptr);
  std::vector<GalleryMemberItem*> tiles() const { return tiles_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::vector<GalleryMemberItem*> tiles_;
};

class DesktopGalleryPage : public QWidget {
 public:
  static constexpr int kPageAnimationMs = 500;
  // A touchpad swipe settles on a page once its events pause this long.
  static constexpr int64_t kSwipeSettleMs = 150;
  // A drag this far settles on the neighbouring page even short of halfway.
  static constexpr double kDragFlipPx = 60;

  DesktopGalleryPage(std::shared_ptr<ZelkGalleryPageViewModel> model, ConfRenderViewHolders holders,
                     QWidget* parent = nullptr);
  ~DesktopGalleryPage() override;

  // The page view's strip of pages; null with a single page.
  QWidget* pageStrip() const { return strip_; }
  ZelkFirstPageGridView* singlePage() const { return single_; }
  GalleryHoverPicButton* previousArrow() const { return prev_; }
  GalleryHoverPicButton* nextArrow() const { return next_; }
  // The speaking tag; null while nobody speaks.
  QLabel* speakingTag() const { return tag_; }
  // The tiles of the page shown now.
  std::vector<GalleryMemberItem*> visibleTiles() const;
  // The cells of grid page `page` (tiles and empty cells).
  int gridCells(int page) const;
  int shownPage() const { return shownPage_; }
  // Where the strip stands, in pages (1.5 is halfway between the second and
  // the third).
  double stripOffset() const { return offset_; }
  bool animating() const;
  void animateToPage(int page);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // The page view follows a drag, a touchpad swipe and the wheel.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // Moves the strip by `delta` pixels of a drag or swipe (positive toward
  // later pages); past the first or last page against growing resistance.
  void pullBy(double delta);
  void refresh();
  void buildBody();
  void buildArrows();
  void buildTag();
  void placeStrip();
  QWidget* buildGridPage(int page, QWidget* parent);

  std::shared_ptr<ZelkGalleryPageViewModel> model_;
  ConfRenderViewHolders holders_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  const void* shownList_ = nullptr;
  std::optional<size_t> shownPages_;
  std::optional<std::pair<int64_t, int64_t>> shownPageState_;
  std::optional<std::string> shownDesc_;
  QWidget* container_ = nullptr;
  QWidget* strip_ = nullptr;
  std::vector<QWidget*> pages_;
  ZelkFirstPageGridView* single_ = nullptr;
  GalleryHoverPicButton* prev_ = nullptr;
  GalleryHoverPicButton* next_ = nullptr;
  QLabel* tag_ = nullptr;
  QVariantAnimation* animation_ = nullptr;
  int shownPage_ = 0;
  double offset_ = 0;
  // A drag under way: where it began and where the pointer was last.
  std::optional<std::pair<double, double>> drag_;
  uint64_t swipeSettle_ = 0;
};
