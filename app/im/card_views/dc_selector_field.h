#pragma once
// The one-line field of the card's host-picker inputs (text selector, time
// selector): a rounded box with a text and an icon after it. A tap hands
// the field's rectangle on screen to the element, which asks the host's
// picker; the field draws itself again when what it shows changes.
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/im/card_views/dc_view_node.h"
#include "app/im/richtext/rich_text.h"

class QRectF;

// Hung on a view as its live text, it makes the card lay the view out again
// after the view's children were replaced.
class DCFieldRedraw : public DCLiveText {
 public:
  DCRichText content(double) override { return {}; }
  void redraw() { notifyChanged(); }
};

class DCSelectorField : public std::enable_shared_from_this<DCSelectorField> {
 public:
  static constexpr uint32_t kDisabledFill = 0xFFF2F4F7;
  struct Looks {
    // Finds the field's rectangle on screen.
    std::string locatingKey;
    double height = 36;
    double fontSize = 14;
    uint32_t borderColor = 0xFFE8E9EB;
    // 0: neither border nor background.
    double borderWidth = 1;
    double cornerRadius = 18;
    // Space left of the text and right of the icon.
    double textLeft = 12, iconRight = 12;
    // The text takes the whole free width, pushing the icon to the end.
    bool fullWidthText = false;
  };
  struct Shown {
    std::string text;
    uint32_t color = 0xFF11141A;
    // An asset path below the card assets.
    std::string icon;
    // A date text, drawn without its year when it does not fit; grey (the
    // colour is not asked) while it is a placeholder or the field is disabled.
    bool dateText = false;
    bool placeholder = false;
  };

  explicit DCSelectorField(Looks looks);
  ~DCSelectorField();
  // What the field shows, asked at each draw.
  std::function<Shown()> shown;
  // The tap of an enabled field, with its rectangle on screen (empty while
  // it is not shown); the field draws itself again when it completes.
  std::function<QCoro::Task<void>(QRectF)> tap;

  DCViewPtr build(bool enabled, std::optional<double> width);
  void redraw();
  const Looks& looks() const { return looks_; }

 private:
  DCViewPtr field();
  void onTap();

  Looks looks_;
  bool enabled_ = true;
  DCViewPtr holder_;
  // Replaced children stay until the card has laid out again: until then
  // the card view still points at them.
  std::vector<DCViewPtr> retired_;
  std::shared_ptr<DCFieldRedraw> redraw_;
};
