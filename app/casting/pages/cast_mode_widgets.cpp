/*
 * Builds the mirror/extend selector and the tip bubble that explains an option. The selector holds
 * no mode of its own: a tap on a check box goes to the shared WirelessModeViewModel, whose
 * listener then calls build() to replace both options with new ones. A tap on a tip icon asks
 * WirelessPopupWindowUtil for an overlay, passing the option and the LayerLink led by its icon.
 * The links belong to the selector, so they outlast the options that are swapped out.
 */
#include "app/casting/pages/cast_mode_widgets.h"

#include <QGraphicsDropShadowEffect>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/casting/pages/page_parts.h"
#include "app/casting/pages/wireless_popup_window_util.h"
#include "app/casting/viewmodel/wireless_state_view_models.h"
#include "app/l10n/s.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/hover_color_svg_button.h"

namespace {

// Passes one picture builder twice to the hover button. The builder keeps the bare `path` pointer
// and may run later, so `path` must outlive the button; the callers pass string literals.
QWidget* imageButton(const char* path, std::function<void()> onTap, QWidget* parent) {
  auto picture = [path](QWidget* p) -> QWidget* {
    QLabel* image = pageImage(path, QSize(16, 16));
    // The parent is set here so that the label is owned and deleted with it.
    image->setParent(p);
    return image;
  };
  QWidget* button = DesktopHoverButton{std::move(onTap), nullptr, picture, picture}.createState(parent);
  button->setFixedSize(16, 16);
  return button;
}

}  // namespace

CastModeItemWidget::CastModeItemWidget(bool selected, const std::string& label, std::function<void()> onCheck,
                                       std::function<void()> onTip, LayerLink* link, QWidget* parent)
    : QWidget(parent), selected_(selected) {
  // The row keeps the order check box, label, tip icon, with 6 pixels between neighbours.
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  if (selected_) {
    check_ = imageButton("images/wireless/wireless_selected_icon.svg", std::move(onCheck), this);
  } else {
    check_ = HoverColorSvgButton{QStringLiteral("images/wireless/wireless_unselected_icon.svg"), QColor(0xFF2A6CFC),
                                 QColor(0xFF1F57D6), QColor(0xFFC7CDD9), std::move(onCheck), Qt::PointingHandCursor}
                 .createState(this);
    // Both kinds of check box are fixed at 16 by 16, so the label keeps its place when the
    // selection changes.
    check_->setFixedSize(16, 16);
  }
  row->addWidget(check_);
  label_ = new OneLineText(QString::fromStdString(label), baseTextStyle(14, 400, QColor(0xFF1F2329)));
  row->addWidget(label_);
  tip_ = imageButton("images/wireless/wireless_tip_icon.svg", std::move(onTip), this);
  row->addWidget(tip_);
  // `link` may be null, and then no overlay can be anchored to this icon through it.
  if (link) link->setLeader(tip_);
}

CastModeSelectWidget::CastModeSelectWidget(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(63);
  // build() fetches the layout made above, so the layout must exist first; this first call also
  // fills the row before any notification arrives.
  build();
  listener_ = WirelessModeViewModel::instance().addListener([this] { build(); });
}

// The listener captures `this` and the view model is a shared instance, so a listener left behind
// would call build() on a destroyed selector.
CastModeSelectWidget::~CastModeSelectWidget() { WirelessModeViewModel::instance().removeListener(listener_); }

// Runs once from the constructor and again on each notification of the mode view model. It retires
// the old pair, creates a new one from the current mode and refills the row.
void CastModeSelectWidget::build() {
  auto& mode = WirelessModeViewModel::instance();
  const S s;
  // The old options may be running the tap that changed the mode.
  if (mirror_) mirror_->deleteLater();
  if (extend_) extend_->deleteLater();
  // Deletion waits for the event loop, so the old options are hidden now; otherwise they would
  // still be drawn beside the new ones for a moment.
  if (mirror_) mirror_->hide();
  if (extend_) extend_->hide();
  QPointer<CastModeSelectWidget> self = this;
  // Mode 1 selects extend and any other value selects mirror, so exactly one option is selected: 0
  // gives mirror, 1 gives extend.
  mirror_ = new CastModeItemWidget(
      mode.castMode() != 1, s.wireless_mirror_mode(), [] { WirelessModeViewModel::instance().onMirrorModeCheckBoxClick(); },
      [self] {
        // The option is read through `self` at tap time, so the overlay gets the current one.
        if (!self) return;
        const S t;
        WirelessPopupWindowUtil::showMirrorCastModeTipOverlay(self, self->mirror_, self->mirrorLink_,
                                                              t.mirror_mode_tips_tip(), t.mirror_mode_tips_title());
      },
      &mirrorLink_, this);
  mirror_->checkBox()->setObjectName(QStringLiteral("WirelessMirrorModeCheck"));
  extend_ = new CastModeItemWidget(
      mode.castMode() == 1, s.wireless_extend_mode(), [] { WirelessModeViewModel::instance().onExtendModeCheckBoxClick(); },
      [self] {
        if (!self) return;
        const S t;
        WirelessPopupWindowUtil::showExtendCastModeTipOverlay(self, self->extend_, self->extendLink_,
                                                              t.extend_mode_tips_tip(), t.extend_mode_tips_title());
      },
      &extendLink_, this);
  extend_->checkBox()->setObjectName(QStringLiteral("WirelessExtendModeCheck"));
  auto* row = static_cast<QHBoxLayout*>(layout());
  while (QLayoutItem* item = row->takeAt(0)) delete item;
  // The row was emptied above, its old stretch included, so stretches don't pile up over rebuilds.
  // Deleting a layout item leaves its widget alone; the old options go through deleteLater().
  row->addWidget(mirror_);
  row->addWidget(extend_);
  row->addStretch();
}

CastModeTipWidget::CastModeTipWidget(const std::string& title, const char* image, const std::string& tip,
                                     bool showBelow, QWidget* parent)
    : QWidget(parent), below_(showBelow) {
  setFixedSize(246, 200);
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("CastModeTipBody"));
  body_->setAttribute(Qt::WA_StyledBackground);
  body_->setStyleSheet(QStringLiteral("#CastModeTipBody{background:white;border-radius:6px;}"));
  auto* shadow = new QGraphicsDropShadowEffect(body_);
  shadow->setBlurRadius(16);
  shadow->setOffset(0, 2);
  shadow->setColor(QColor(0x1A, 0x1F, 0x23, 0x29));
  body_->setGraphicsEffect(shadow);
  // Stacked in the middle of the body, as wide as the picture.
  auto* column = new QVBoxLayout(body_);
  // The side margins leave 246 - 28 = 218 pixels, the width of the picture and the width used
  // below to measure the wrapped texts.
  column->setContentsMargins(14, 0, 14, 0);
  column->setSpacing(8);
  column->addStretch();
  QLabel* heading = pageText(title, 13, QColor(0xFF1F2329), QFont::Medium);
  heading->setWordWrap(true);
  heading->setAlignment(Qt::AlignCenter);
  column->addWidget(heading);
  column->addWidget(pageImage(image, QSize(218, 110)), 0, Qt::AlignHCenter);
  QLabel* words = pageText(tip, 12, QColor(0xFF8F959E));
  words->setWordWrap(true);
  words->setAlignment(Qt::AlignCenter);
  column->addWidget(words);
  column->addStretch();
  // Texts longer than the body holds make it taller rather than be cut.
  const int content =
      heading->heightForWidth(218) + 110 + words->heightForWidth(218) + 2 * column->spacing();
  // With a heading 17 high and words 30 high the content is 17 + 110 + 30 + 16 = 173, so the body
  // stays at 194 and the widget at 200. Words 90 high give 233 and 239.
  const int bodyHeight = std::max(194, content);
  setFixedSize(246, bodyHeight + 6);
  body_->setGeometry(0, below_ ? 6 : 0, 246, bodyHeight);
  pointer_ = pageImage("images/wireless/wireless_diamond.svg", QSize(10, 10));
  pointer_->setParent(this);
  // The pointer is centred at x = 118 and overlaps the body by 4 pixels, as it is 10 high and the
  // body leaves it 6. raise() keeps that overlap in front of the body.
  pointer_->move((width() - 10) / 2, below_ ? 0 : height() - 10);
  pointer_->raise();
}
