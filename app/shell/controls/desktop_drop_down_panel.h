#pragma once
// The list of a card's drop-down selector, shown in a small window of its
// own: it sizes that window to its card and reports the choice to the host,
// which hands it back to the card that asked.
#include <qcoro/qcorotask.h>

#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/controls/control_clock.h"
#include "app/shell/controls/lazy_list_view.h"

class _DesktopDropDownPanelState;

struct DesktopDropDownPanel {
  using Json = nlohmann::ordered_json;

  // Each choice: "value" is what the row shows; the entry under
  // select["textKey"] is what a choice reports.
  Json data = Json::array();
  Json select = Json::object();
  int64_t selectIndex = 0;
  std::string popoverId;

  // From the page's "data" object; a missing key or one of another type
  // takes its default.
  static DesktopDropDownPanel fromArguments(const Json& arguments);

  _DesktopDropDownPanelState* createState(QWidget* parent = nullptr) const;
};

class _DesktopDropDownPanelState : public QWidget {
 public:
  using Json = nlohmann::ordered_json;

  static constexpr double kCardWidth = 244;
  static constexpr double kMargin = 10;
  static constexpr double kMaxListHeight = 198;
  static constexpr double kScrollMs = 1;
  static constexpr double kHighlightMs = 1000;

  explicit _DesktopDropDownPanelState(DesktopDropDownPanel widget, QWidget* parent = nullptr);
  ~_DesktopDropDownPanelState() override;

  void onTapCallback(int index);
  QCoro::Task<QRectF> getViewFrameOnScreen();
  QCoro::Task<void> setWindowFrameOnScreen(double height, double left, double top, double width);
  QCoro::Task<void> _updatePageSize(QSizeF size);

  // The height last reported to the host; 0 before the first report.
  double reportedHeight() const { return _height; }
  LazyListView* list() const { return list_; }
  QWidget* card() const { return card_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void measure();
  void autoScroll();
  void later(double delayMs, std::function<void()> callback);

  DesktopDropDownPanel widget_;
  double _height = 0;
  std::optional<QSizeF> measured_;
  QWidget* card_;
  LazyListView* list_;
  ControlClock& clock_;
  std::vector<ControlClock::TimerId> timers_;
};

// The text of a choice's entry: texts as they are, numbers and truth values
// written out, anything else (or no entry) empty.
std::string dropDownEntryText(const nlohmann::ordered_json& element, const std::string& key);
