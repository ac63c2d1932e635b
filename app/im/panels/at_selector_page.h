#pragma once
// The mention popup ("/AtSelectorPage"): the title bar with the multi-select
// button, the candidates (built lazily as they scroll into view) and the
// receipt row, all drawn from the page's AtSelectorViewModel.
#include <QWidget>
#include <memory>

#include "app/im/panels/at_selector_view_model.h"
#include "app/im/panels/value_animation.h"

class LazyListView;
class QLabel;

class AtSelectorIconWidget : public QWidget {
 public:
  AtSelectorIconWidget(bool isSelected, bool isHover, QWidget* parent, int width = 12,
                       int height = 12);
  static QString getImageWithType(AtSelectorImageType type);
  // The picture its two flags choose.
  QString image() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool selected_;
  bool hover_;
};

class AtSelectorItemWidget : public QWidget {
 public:
  static constexpr int kHeight = 32;

  AtSelectorItemWidget(AtSelectorItemViewModel item, bool isMultiSelect,
                       std::function<void()> onEnter, std::function<void()> onHover,
                       std::function<void(bool)> onTap, QWidget* parent);
  const AtSelectorItemViewModel& item() const { return item_; }
  // Shows another state of the row in place.
  void setItem(AtSelectorItemViewModel item, bool isMultiSelect);
  // The avatar path and the robot badge (empty for none) it shows.
  QString headImage() const;
  QString badgeImage() const;
  int badgeWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void buildParts();

  AtSelectorItemViewModel item_;
  bool multi_;
  QWidget* icon_ = nullptr;
  QWidget* head_ = nullptr;
  std::function<void()> onEnter_;
  std::function<void()> onHover_;
  std::function<void(bool)> onTap_;
};

class AtSelectorPage : public QWidget {
 public:
  static constexpr int kRowHeight = AtSelectorItemWidget::kHeight;
  static constexpr int kScrollMs = 100;

  explicit AtSelectorPage(QWidget* parent = nullptr);
  ~AtSelectorPage() override;

  AtSelectorViewModel& model() { return *model_; }
  QWidget* titleBar() const { return titleBar_; }
  QWidget* doneButton() const { return done_; }
  QString doneText() const;
  // The size of the title bar's texts: smaller in English.
  int titleFontSize() const;
  LazyListView* list() const { return list_; }
  QWidget* receiptRow() const { return receipt_; }
  // The live row at a position (null while it is not built).
  AtSelectorItemWidget* row(int position) const;
  // Where the running scroll animation ends (the offset when none runs).
  double scrollTarget() const;

  // Scrolls after an arrow key moved the highlight.
  void onKeyDown(AtSelectorKeyCode key);
  static void registerPage();

 private:
  void rebuildList();
  void refreshList();
  void animateTo(double offset);

  std::unique_ptr<AtSelectorViewModel> model_;
  QWidget* titleBar_ = nullptr;
  QWidget* done_ = nullptr;
  LazyListView* list_ = nullptr;
  QWidget* receipt_ = nullptr;
  bool rebuildQueued_ = false;
  ValueAnimation scroll_;
};
