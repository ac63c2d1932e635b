/*
 * Builds the body and sets the size of a guide whose frame and placement come from ConfGuidePopup.
 * The constructor hands the base its options, then replaces the size the base took with one chosen
 * from the language and from whether there is a mention. buildCustomContent lays everything out by
 * fixed coordinates inside that size: a header with animation, title and close icon, and below it
 * a panel with up to three rows and a View button. Heights, row steps and button positions depend
 * on one another, so a change to one number means checking the others.
 */
#include "app/meeting/bars/conf_guide_popup_join_mid_way.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/shell/controls/animation_controller.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/lottie_asset_view.h"
#include "app/shell/controls/pointer_region.h"

namespace {

constexpr char kClose[] = "images/meeting/guide/conf_ai_conclusion_close.svg";
constexpr char kBullet[] = "images/meeting/aigc/conf_aigc_midway_guide_point.png";
const QColor kBlue(0x33, 0x77, 0xFF);
const QColor kViolet(0x8C, 0x66, 0xFF);
constexpr int kPanelInset = 4;
constexpr int kPanelTop = 34;
constexpr int kRowHeight = 15;

// Tests the prefix, so both "en" and "en_US" count as English.
bool english() { return MessageService::instance().currentLocale().rfind("en", 0) == 0; }

// An empty string counts as no value, both for the pop-up's height and for its rows, so the two
// agree.
bool filled(const std::optional<QString>& text) { return text && !text->isEmpty(); }

TextStyle rowStyle(int weight, QColor color) {
  TextStyle style = baseTextStyle(12, weight, color);
  style.height = 1.1;
  style.overflow = TextOverflow::ellipsis;
  return style;
}

// A tap target that runs its action.
class TapArea : public PointerRegion {
 public:
  TapArea(std::function<void()> onTap, QWidget* parent)
      : PointerRegion(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void tap() override {
    // An empty action is allowed; the tap then does nothing.
    if (onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

class CloseIcon : public TapArea {
 public:
  using TapArea::TapArea;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintAsset(p, kClose, QRectF(rect()));
  }
};

class ViewButton : public TapArea {
 public:
  using TapArea::TapArea;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
    QFont font = baseTextStyle(12, 500).font;
    p.setFont(font);
    p.setPen(kBlue);
    p.drawText(rect(), Qt::AlignCenter, QString::fromStdString(S().conf_smart_record_view()));
  }
};

// The lower panel: a faint wash over the guide's gradient.
class Panel : public QWidget {
 public:
  Panel(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintGuidePanel(p, QRectF(rect()), radius_);
  }

 private:
  double radius_;
};

class Bullet : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintAsset(p, kBullet, QRectF(rect()));
  }
};

// The guide's body; it owns the animation's controller, which outlives the view.
class JoinMidWayContent : public QWidget {
 public:
  // The duration starts at 0 because only the loaded animation knows its length; _getAnimation
  // sets it before playing.
  explicit JoinMidWayContent(QSize size) : played_(std::make_unique<AnimationController>(0)) {
    setFixedSize(size);
    setObjectName(QStringLiteral("ConfGuidePopupJoinMidWay"));
  }
  // The view holds on to the controller, and members die before QWidget deletes its children.
  // Deleting the view here, while played_ still exists, keeps that order right; the view then
  // leaves the child list, so it is not deleted twice.
  ~JoinMidWayContent() override { delete animation_; }
  AnimationController& played() { return *played_; }
  void setAnimation(LottieAssetView* animation) { animation_ = animation; }

 private:
  std::unique_ptr<AnimationController> played_;
  LottieAssetView* animation_ = nullptr;
};

}  // namespace

ConfGuidePopupJoinMidWay::ConfGuidePopupJoinMidWay(QWidget* context, std::function<void()> close,
                                                   std::optional<QString> topic,
                                                   std::function<void()> onView,
                                                   std::optional<QString> recentText,
                                                   std::optional<QString> mentionText)
    : ConfGuidePopup(context, ConfGuidePopupStyle::customView,
                     [&close] {
                       // This lambda runs at once, while the base is being constructed, so its
                       // reference to `close` is still valid; the options take a copy.
                       ConfGuidePopupOptions o;
                       o.forceCloseButtonDismiss = true;
                       o.closeCallback = close;
                       o.gradientColors = std::vector<QColor>{kBlue, kViolet};
                       return o;
                     }()),
      currentTip_(QString::fromStdString(S().conf_aigc_join_mid_guide_currenttip())),
      recentTip_(QString::fromStdString(S().conf_aigc_join_mid_guide_recenttip())),
      mentionTip_(QString::fromStdString(S().conf_aigc_join_mid_guide_mentiontip())),
      topic_(std::move(topic)),
      recentText_(std::move(recentText)),
      mentionText_(std::move(mentionText)),
      onView_(std::move(onView)) {
  popupWidth = english() ? kEnglishWidth : kWidth;
  // With a mention the height is 85 + 64 = 149, which leaves the panel 111: three rows end at 73
  // and View starts at 83. Without one it is 125 and the panel 87: two rows end at 50 and View
  // starts at 59. A missing topic or recent text does not shrink the box.
  popupHeight = kBaseHeight + (filled(mentionText_) ? 64 : 40);
}

LottieAssetView* ConfGuidePopupJoinMidWay::_getAnimation(QWidget* parent,
                                                         AnimationController& played) {
  auto* view = new LottieAssetView(kAnimation, kAnimationSide, kAnimationSide, played, parent);
  // The view must exist first, since it supplies the duration, and the duration must be set before
  // forward() starts the run.
  played.setDuration(view->durationMs());
  played.forward();
  return view;
}

QWidget* ConfGuidePopupJoinMidWay::buildCustomContent(QWidget*) {
  const QSize size(static_cast<int>(popupWidth), static_cast<int>(popupHeight));
  auto* box = new JoinMidWayContent(size);

  // The header: animation, title, close icon, 2 above and below.
  LottieAssetView* animation = _getAnimation(box, box->played());
  animation->move(0, 2);
  box->setAnimation(animation);
  auto* close = new CloseIcon(
      [this] {
        // The callback is read at the tap, so a later change to the field counts. dismiss()
        // without force also runs the dismiss callback.
        if (closeCallback) closeCallback();
        dismiss();
      },
      box);
  close->setObjectName(QStringLiteral("ConfGuidePopupJoinMidWayClose"));
  // The icon sits 5 from the right edge and is centred on the animation: 2 + (30 - 19) / 2 gives y
  // = 7. At width 252 its x is 228, which leaves the title 198.
  close->setGeometry(size.width() - 5 - 19, 2 + (kAnimationSide - 19) / 2, 19, 19);
  TextStyle titleStyle = baseTextStyle(13, 400, Qt::white);
  titleStyle.height = 1.1;
  titleStyle.overflow = TextOverflow::ellipsis;
  auto* title = new OneLineText(QString::fromStdString(S().conf_aigc_join_mid_guide_title()),
                                titleStyle, box);
  title->setObjectName(QStringLiteral("ConfGuidePopupJoinMidWayTitle"));
  title->setGeometry(kAnimationSide, 2, close->x() - kAnimationSide, kAnimationSide);

  auto* panel = new Panel(borderRadius, box);
  // The panel needs its size before it is filled, because the rows take its width and the View
  // button is placed from its right and bottom edges.
  panel->setGeometry(kPanelInset, kPanelTop, size.width() - 2 * kPanelInset,
                     size.height() - kPanelTop - kPanelInset);
  int y = 12;
  for (const auto& [label, value] :
       {std::pair{currentTip_, topic_}, std::pair{recentTip_, recentText_},
        std::pair{mentionTip_, mentionText_}}) {
    QWidget* row = _buildRowContent(panel, label, value);
    // A skipped row takes no space: without a topic, the recent text moves up to y = 12.
    if (!row) continue;
    row->move(0, y);
    y += kRowHeight + 8;
  }
  // The tap only runs onView_; unlike the close icon, it does not dismiss the pop-up itself.
  auto* view = new ViewButton(onView_, panel);
  view->setObjectName(QStringLiteral("ConfGuidePopupJoinMidWayView"));
  view->setGeometry(panel->width() - 8 - 64, panel->height() - 8 - 20, 64, 20);
  return box;
}

QWidget* ConfGuidePopupJoinMidWay::_buildRowContent(QWidget* parent, const QString& label,
                                                    const std::optional<QString>& value) const {
  // context_ turns null when the context widget is destroyed, and then no row is built either.
  if (!filled(value) || !context_) return nullptr;
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("ConfGuidePopupJoinMidWayRow"));
  row->resize(parent->width(), kRowHeight);
  auto* bullet = new Bullet(row);
  bullet->setGeometry(8, (kRowHeight - 4) / 2, 4, 4);
  const TextStyle labelStyle = rowStyle(400, QColor(255, 255, 255, 204));
  const TextStyle valueStyle = rowStyle(500, Qt::white);
  const int left = 8 + 4 + 3;
  // The label gets what the value box leaves: 244 - 15 - 3 - 142 = 84 in the narrow panel, 312 -
  // 15 - 3 - 200 = 94 in the English one. The measured width is rounded up so that a fraction does
  // not cut the label, and the outer max keeps the upper bound from falling below 0, which
  // std::clamp requires.
  const int valueWidth = english() ? 200 : 142;
  // The value keeps its box; a label longer than the rest of the row is cut.
  const int labelWidth = std::clamp(
      static_cast<int>(std::ceil(QFontMetricsF(labelStyle.font).horizontalAdvance(label))), 0,
      std::max(0, row->width() - left - 3 - valueWidth));
  auto* labelView = new OneLineText(label, labelStyle, row);
  labelView->setGeometry(left, 0, labelWidth, kRowHeight);
  auto* valueView = new OneLineText(*value, valueStyle, row);
  valueView->setObjectName(QStringLiteral("ConfGuidePopupJoinMidWayValue"));
  valueView->setGeometry(left + labelWidth + 3, 0, valueWidth, kRowHeight);
  return row;
}
