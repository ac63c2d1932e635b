#pragma once
// The small pieces the work-status pages share: the title row with its back
// arrow, the save button with its busy state, the more-settings link, the
// check row, the window's route observer and the size store of the
// my-status page. Each control keeps only its own hover and pressed looks;
// what a tap does is the page's.
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

#include "app/workstatus/ws_look.h"

class ControlClock;

namespace nav {
class Navigator;
}

// A white button with a thin grey border, grey while hovered or pressed.
QWidget* wsOutlinedButton(const QString& text, const QColor& textColor, std::function<void()> onTap,
                          QWidget* parent = nullptr);

// The check icons of a row: selected and hovered each change the picture.
QString wsCheckIcon(bool selected, bool hovered);

class WSTitleWidget : public WSPressable {
 public:
  static constexpr int kHeight = 44;
  WSTitleWidget(std::function<void()> onTap, QString title, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {0, kHeight}; }
  // Where a press counts: on the arrow or on the title, not on the rest of the row.
  bool hitsArrowOrTitle(QPointF pos) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void pointerDown(QPointF pos) override;
  void tap() override;

 private:
  QRectF arrowRect() const;
  QRectF titleRect() const;
  QString title_;
  bool pressOnTarget_ = false;
};

class WSSaveButtonWidget : public WSPressable {
 public:
  static constexpr double kTurnMs = 500;
  WSSaveButtonWidget(std::function<void()> onTap, bool saving, QWidget* parent = nullptr);
  ~WSSaveButtonWidget() override;
  void setSaving(bool saving);
  bool saving() const { return saving_; }
  // Degrees of the busy picture now.
  double angle() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  // The pressed look lasts from pointer down to pointer up, even when the
  // press wandered too far to be a tap.
  void tapCancel() override {}

 private:
  void turn();
  bool saving_;
  // When the button was made: the turns count from there.
  double start_ = 0;
  // The clock the turning runs on, kept so that its timer is cancelled on
  // the same clock even after another one became current.
  ControlClock* clock_;
  uint64_t timer_ = 0;
};

class WSMoreButtonWidget : public WSPressable {
 public:
  explicit WSMoreButtonWidget(std::function<void()> onTap, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};

class WSNotifyItemWidget : public WSPressable {
 public:
  WSNotifyItemWidget(QString title, bool selected, std::function<void()> onTap,
                     QWidget* parent = nullptr);
  bool selected() const { return selected_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString title_;
  bool selected_;
};

// Tells a page when a route above it on the window's navigator was popped.
class WorkStatusRouteObserver {
 public:
  static WorkStatusRouteObserver& routeObserver();
  // The window router installs it on its navigator.
  void observe(nav::Navigator* navigator);
  void subscribe(QWidget* page, std::function<void()> didPopNext);
  void unsubscribe(QWidget* page);

 private:
  void routesChanged();
  QPointer<nav::Navigator> navigator_;
  int depth_ = 0;
  std::map<QWidget*, std::function<void()>> pages_;
};

// The last size of the my-status page, for the window to come back to.
class SizeManager {
 public:
  static SizeManager& instance();
  std::optional<QSizeF> size;
  // A zero size (and an error line) while none was stored.
  QSizeF currentSize() const;
};

// A page's content laid out at its natural size at the window's top left:
// a fixed-width white card inside a margin of 10, wrapped in MeasureSize,
// which reports every change of the size needed.
class WSCardPage : public QWidget {
 public:
  // `content` goes into the card; `cardWidth` excludes the margin.
  WSCardPage(QWidget* content, int cardWidth, std::function<void(const QSizeF&)> onSize,
             QString background = {}, QWidget* parent = nullptr);
  QWidget* card() const { return card_; }
  // Lays the card out again at its natural size.
  void relayout();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* card_;
  QWidget* measure_;
};
