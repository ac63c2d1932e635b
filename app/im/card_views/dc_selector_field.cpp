/*
 * Draws a one-line field inside a holder view that stays the same while its child is replaced.
 * Each draw asks `shown` and builds the child anew; a tap starts the element's coroutine, and its
 * completion calls `redraw`, which swaps the child and notifies through the live text hung on the
 * holder. `build` has to come first, as `redraw` does nothing without a holder. The object has to
 * be owned by a shared_ptr, because its callbacks reach it through weak pointers and do nothing
 * when those are empty.
 */
#include "app/im/card_views/dc_selector_field.h"

#include <QRectF>

#include "app/im/cards/dc_label_dynamic.h"
#include "app/im/cards/text_link_util.h"
#include "app/im/richtext/rich_text.h"
#include "platform/engine/uncaught_errors.h"

namespace {
constexpr double kIconSize = 16;
constexpr double kDisabledIconOpacity = 0.4;
}  // namespace

namespace {
// A date that leaves out its year in a narrow field.
class DateText : public DCLiveText {
 public:
  // Holds its own copy of what was shown, so a new date appears only when `field` builds another
  // one.
  DateText(DCSelectorField::Shown shown, double fontSize, bool enabled)
      : shown_(std::move(shown)), fontSize_(fontSize), enabled_(enabled) {}
  DCRichText content(double width) override {
    DCRichText rt = OverflowTextWidget::build(shown_.text, fontSize_, enabled_, shown_.placeholder, width);
    rt.maxLines = 1;
    return rt;
  }

 private:
  DCSelectorField::Shown shown_;
  double fontSize_;
  bool enabled_;
};
}  // namespace

DCSelectorField::DCSelectorField(Looks looks) : looks_(std::move(looks)) {}
DCSelectorField::~DCSelectorField() = default;

DCViewPtr DCSelectorField::build(bool enabled, std::optional<double> width) {
  enabled_ = enabled;
  holder_ = std::make_shared<DCViewNode>();
  holder_->kind = "column";
  holder_->fillsWidth = true;
  // A width of zero or less counts as none, and the holder then just fills the width it is given.
  if (width && *width > 0) holder_->width = width;
  redraw_ = std::make_shared<DCFieldRedraw>();
  holder_->live = redraw_;
  holder_->children = {field()};
  // The field owns the holder and the holder owns this callback, so a strong pointer here would
  // keep both alive for good.
  holder_->onLaidOut = [weak = weak_from_this()](const QRectF&) {
    if (auto self = weak.lock()) self->retired_.clear();
    return false;
  };
  return holder_;
}

void DCSelectorField::redraw() {
  if (!holder_) return;
  // Appended, not assigned: two redraws before one layout keep both earlier children.
  retired_.insert(retired_.end(), holder_->children.begin(), holder_->children.end());
  holder_->children = {field()};
  redraw_->redraw();
}

DCViewPtr DCSelectorField::field() {
  const Shown now = shown ? shown() : Shown{};
  auto box = std::make_shared<DCViewNode>();
  box->kind = "row";
  box->key = looks_.locatingKey;
  box->height = looks_.height;
  box->fillsWidth = true;
  box->crossAxis = "center";
  // Without a border the whole decoration is left out, so the disabled fill does not show either.
  if (looks_.borderWidth != 0) {
    box->decoration = DCDecoration{};
    const double r = looks_.cornerRadius;
    box->decoration->radius = IDCAbilityImageLoader::Radii{r, r, r, r};
    box->decoration->borderColor = looks_.borderColor;
    box->decoration->borderWidth = looks_.borderWidth;
    box->decoration->fill = enabled_ ? 0xFFFFFFFF : kDisabledFill;
  }
  DCTextStyle style;
  style.fontSize = looks_.fontSize;
  style.color = now.color;
  DCRichText rt;
  rt.style = style;
  rt.maxLines = 1;
  rt.pieces.push_back({now.text, style});
  auto text = std::make_shared<DCViewNode>();
  text->kind = "richtext";
  if (now.dateText) {
    text->live = std::make_shared<DateText>(now, looks_.fontSize, enabled_);
  } else {
    text->richText = std::make_shared<DCRichText>(std::move(rt));
  }
  text->margins.left = looks_.textLeft;
  text->flexShare = 1;
  text->flexFit = looks_.fullWidthText ? DCFlexFit::tight : DCFlexFit::loose;
  auto icon = std::make_shared<DCViewNode>();
  icon->kind = "image";
  icon->key = looks_.locatingKey + "_icon";
  icon->imagePath = cardAssetPath(now.icon);
  icon->imageFit = "contain";
  icon->width = icon->height = kIconSize;
  icon->margins.left = 4;
  icon->margins.right = looks_.iconRight;
  if (!enabled_) icon->opacity = kDisabledIconOpacity;
  box->children = {text, icon};
  // The click cursor shows whether or not the field takes the tap.
  box->pointerCursor = true;
  if (enabled_) {
    box->onTap = [weak = weak_from_this()] {
      if (auto self = weak.lock()) self->onTap();
    };
  }
  return box;
}

void DCSelectorField::onTap() {
  if (!tap) return;
  const QRectF rect = DCUtils::getRect(looks_.locatingKey).value_or(QRectF());
  // The lambda captures nothing and takes its data as parameters, which are copied into the
  // coroutine's frame. Captures would live in the temporary lambda and be gone after the first
  // suspension.
  engine::detach([](std::weak_ptr<DCSelectorField> weak, std::function<QCoro::Task<void>(QRectF)> tap,
                    QRectF rect) -> QCoro::Task<void> {
    co_await tap(rect);
    // The field may have been destroyed while the picker was open.
    if (auto self = weak.lock()) self->redraw();
  }(weak_from_this(), tap, rect));
}
