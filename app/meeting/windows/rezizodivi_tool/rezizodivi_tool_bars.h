#pragma once
// The rezizodivi tool bar's views: the bar that is the whole tool-bar
// window, its items, and the property bars that its menus stack (colours,
// line widths, shapes, fills, text sizes). A property bar sends its choice
// to the tool-bar window and keeps it as its own current value.
#include <QColor>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/meeting/windows/rezizodivi_tool/rezizodivi_tool_state_change_notifier.h"
#include "app/shell/controls/tap_slop.h"

class QPainter;
class QRectF;

// A soft shadow under a rounded box: rings of falling alpha.
void paintSoftShadow(QPainter& p, const QRectF& box, double radius, QColor color, int blur);

class RezizOdiviBottomItem {
 public:
  static constexpr int kWidth = 56;
  static constexpr int kHeight = 46;
  static constexpr uint32_t kSelectedColor = 0xFF3377FF;
  static constexpr uint32_t kDisabledColor = 0xFF88898C;
  static constexpr uint32_t kTitleColor = 0xFF11141A;

  RezizOdiviItemType item;
  RezizOdiviItemState state = RezizOdiviItemState::normal;
  std::function<void(RezizOdiviItemType)> onClick;

  // "images/meeting/white_board/bottom/<name><suffix>.svg".
  static QString iconPath(RezizOdiviItemType item, RezizOdiviItemState state, bool pressed);
  static QString title(RezizOdiviItemType item);
  static QColor titleColor(RezizOdiviItemState state, bool pressed);
  static const char* itemName(RezizOdiviItemType item);

  QWidget* build(QWidget* parent = nullptr) const;
};

// The page of the "/RezizOdiviToolBar" window. Makes its model when first
// shown and disposes it with the page.
class RezizOdiviSelectBar : public QWidget {
 public:
  static constexpr int kBarHeight = 46;
  static constexpr int kMargin = 10;

  explicit RezizOdiviSelectBar(QWidget* parent = nullptr);
  ~RezizOdiviSelectBar() override;
  static void registerPage();

  // Null until shown.
  RezizOdiviToolStateChangeNotifier* state() const { return state_.get(); }
  QSize sizeHint() const override;

  void _itemClickAction(RezizOdiviItemType item);
  void _closeButtonAction();
  void _startDragWindow();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build();
  void placeRow();

  std::shared_ptr<RezizOdiviToolStateChangeNotifier> state_;
  QWidget* row_ = nullptr;
};

// A row of one of the menus' choices, from the menu's argument map.
class RezizOdiviPropertyBar : public QWidget {
 public:
  enum class Kind { colors, lines, graph, fill, text };
  using Json = nlohmann::ordered_json;
  static constexpr int kHeight = 45;
  static constexpr int kFullWidth = 260;
  static constexpr uint32_t kCurrentColor = 0xFF3377FF;

  RezizOdiviPropertyBar(Kind kind, const Json& arguments, QWidget* parent = nullptr);

  static const std::array<uint32_t, 9>& palette();
  // The icon of choice `index` (none for colours).
  static QString iconPath(Kind kind, int index);
  int count() const;
  // The current choice: an index, or for colours the ARGB value.
  int64_t current() const { return current_; }
  // The choice's state-sync message.
  Json message(int index) const;
  // Stores the choice, redraws and sends it to the tool-bar window.
  void choose(int index);
  // The box of choice `index` in the bar.
  QRectF itemBox(int index) const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The box that takes the clicks of choice `index`.
  QRectF hitBox(int index) const;
  // The choice under `at`, -1 for none.
  int indexAt(QPointF at) const;

  Kind kind_;
  int64_t current_;
  // The choice the primary button went down on, -1 for none.
  int pressed_ = -1;
  TapSlop tap_;
};

// The property bars by their own names.
template <RezizOdiviPropertyBar::Kind kind>
struct RezizOdiviKindBar {
  nlohmann::ordered_json arguments;
  QWidget* build(QWidget* parent = nullptr) const { return new RezizOdiviPropertyBar(kind, arguments, parent); }
};
using RezizOdiviColorsBar = RezizOdiviKindBar<RezizOdiviPropertyBar::Kind::colors>;
using RezizOdiviLinesBar = RezizOdiviKindBar<RezizOdiviPropertyBar::Kind::lines>;
using RezizOdiviGraphBar = RezizOdiviKindBar<RezizOdiviPropertyBar::Kind::graph>;
using RezizOdiviFillBar = RezizOdiviKindBar<RezizOdiviPropertyBar::Kind::fill>;
using RezizOdiviTextBar = RezizOdiviKindBar<RezizOdiviPropertyBar::Kind::text>;

class RezizOdiviToolBarManager {
 public:
  static std::unique_ptr<QWidget> rezizodiviToolBar();
  // The menu page for the argument map's "selectItemType"; an empty view
  // for an item without a menu.
  static std::unique_ptr<QWidget> rezizodiviMenu(const nlohmann::ordered_json& arguments);
};
