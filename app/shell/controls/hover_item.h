#pragma once

#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/shell/controls/pointer_region.h"

class _HoverItemState;

// A row of the drop-down panel: up to three lines of text, a divider under
// all rows but the last, and a host tooltip when the text is cut.
struct HoverItem {
  QString text;
  bool isSelected = false;
  std::function<void()> onTap;
  int index = 0;
  int count = 0;

  _HoverItemState* createState(QWidget* parent = nullptr) const;

  // Whether the text needs more than 3 lines at 244 logical pixels.
  static bool isTextTruncated(const QString& text);
  static void sendMessage(const std::string& event,
                          std::optional<nlohmann::ordered_json> params = {});
  static void showToolTip(const QString& text, const QRectF& rect);
  static void hideToolTip();
};

class _HoverItemState : public PointerRegion {
 public:
  explicit _HoverItemState(HoverItem widget, QWidget* parent = nullptr);
  bool isHovered = false;
  bool hasDivider() const { return widget_.count != widget_.index + 1; }
  QColor background() const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void pointerEnter() override;
  void pointerExit() override;
  void tap() override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  HoverItem widget_;
  QWidget* textRegion_;
};
