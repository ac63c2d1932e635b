/*
 * Lays out the control bar of a share and chooses among three layouts by width.
 * ConfShareControlAdapterBar is the entry: a resize runs pick(), which replaces the inner bar when
 * the size class changes. The bars are put together from the same small widgets, and the share
 * kind decides which of them appear. State comes from the notifiers in ShareBarContext; the tap
 * handlers here hold them weakly and do nothing once they are gone. The annotation button and the
 * sharer text follow their notifier through watch() and skip a refresh that would change nothing.
 */
#include "app/meeting/bars/conf_share_control_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>

#include "app/l10n/s.h"
#include "app/meeting/bars/conf_speaking_bar.h"
#include "app/meeting/content/share_screen_zoom_widget.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/shell/controls/desktop_gesture_detector.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

const QString kImages = QStringLiteral("images/meeting/controlbar/");

// An empty kind compares unequal to any value, so std::nullopt stands for every share other than
// lumShare.
bool isLumShare(const ShareKind& kind) { return kind == ZelkMeetingForceMasterType::lumShare; }

// Drops the style's own margins and spacing, so the gaps in the bars are those added with
// addSpacing(). Call it once per widget, since Qt does not accept a second layout on the same
// owner.
QHBoxLayout* bareRow(QWidget* owner) {
  auto* row = new QHBoxLayout(owner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  return row;
}

QWidget* divider(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedSize(1, 12);
  line->setAttribute(Qt::WA_StyledBackground);
  // 38 of 255 is an alpha of about 0.15.
  line->setStyleSheet("background: rgba(255, 255, 255, 38);");
  return line;
}

QWidget* image(const QString& path, int size, QWidget* parent) {
  ImageLoader loader = ImageLoader::fromPath(path, size, size);
  QWidget* view = loader.build(parent);
  view->setFixedSize(size, size);
  // The picture takes no mouse events, so hover and press reach the part it sits on.
  view->setAttribute(Qt::WA_TransparentForMouseEvents);
  return view;
}

QLabel* barText(const QString& text, int size, QColor color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // A member's name is part of the text: it is shown, never read as markup.
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(size);
  label->setFont(font);
  // color.name() gives #rrggbb and drops any alpha; the colours passed in here are opaque.
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

// One part of the split button: its own flags, its own rounded side.
class SplitPart : public PointerRegion {
 public:
  // The part keeps no state of its own. It reads and sets the owner's hover and press flags, which
  // lets the owner repaint both halves together.
  SplitPart(ConfControlBarButton* owner, bool isMain, QWidget* parent)
      : PointerRegion(parent), owner_(owner), isMain_(isMain) {
    setFixedHeight(22);
  }

 protected:
  void pointerEnter() override {
    // The main half goes through the owner because it also shows the tooltip; the arrow half has
    // just its flag.
    if (isMain_) owner_->mainEntered();
    else owner_->setFlag(owner_->arrowHovered, true);
  }
  void pointerExit() override {
    if (isMain_) owner_->mainLeft();
    else owner_->setFlag(owner_->arrowHovered, false);
  }
  void pointerDown(QPointF) override { owner_->setFlag(pressed(), true); }
  void pointerUp(QPointF) override { owner_->setFlag(pressed(), false); }
  // A press of any button is the part's pointer-down; only the primary
  // one may end in its tap.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) owner_->setFlag(pressed(), true);
    PointerRegion::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Waits until no button is down: if the right one is released while the left is still held,
    // the part stays pressed until the left one's own release.
    if (event->button() != Qt::LeftButton && event->buttons() == Qt::NoButton)
      owner_->setFlag(pressed(), false);
    PointerRegion::mouseReleaseEvent(event);
  }
  // A press that does not end as a tap must clear the flag too, or the part would go on being
  // drawn as pressed.
  void tapCancel() override { owner_->setFlag(pressed(), false); }
  void tap() override {
    if (isMain_) owner_->mainTapped();
    else owner_->arrowTapped();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool hovered = isMain_ ? owner_->mainHovered : owner_->arrowHovered;
    const QColor color = ConfControlBarButton::partColor(owner_->enabled(), pressed(), hovered);
    QPainterPath path;
    const QRectF r = rect();
    // Rounded on the outer side only.
    path.addRoundedRect(r, 4, 4);
    // A square over the inner half covers its round corners. On a main part 80 wide the rounded
    // shape spans 0 to 80 and the square 40 to 80, so the left corners alone stay round; the arrow
    // part is the mirror image.
    QRectF square = isMain_ ? QRectF(r.center().x(), r.top(), r.width() / 2, r.height())
                            : QRectF(r.left(), r.top(), r.width() / 2, r.height());
    QPainterPath inner;
    inner.addRect(square);
    painter.fillPath(path.united(inner), color);
  }

 private:
  // Returns a reference into the owner, so that setFlag() can compare and change the flag in
  // place.
  bool& pressed() { return isMain_ ? owner_->mainPressed : owner_->arrowPressed; }
  // Not owned: the owner is also the parent widget, which deletes this part.
  ConfControlBarButton* owner_;
  bool isMain_;
};

}  // namespace

// The lower bounds are inclusive: 813 is large, 812 and 460 are normal, 459 is small.
ConfControlAdapterBarSize controlBarSizeForWidth(double width) {
  if (width >= 813) return ConfControlAdapterBarSize::large;
  if (width >= 460) return ConfControlAdapterBarSize::normal;
  return ConfControlAdapterBarSize::small;
}

// Splits the normal size once more: 460 to 587 gets the short row, anything above 587 the full
// one.
bool normalBarShowsFullRow(double width) { return width > 587; }

// Counts code points, not UTF-16 units, so a character stored as a surrogate pair counts once and
// is not cut in half. A name of 15 is returned whole; one of 16 becomes its first 15 and three
// dots.
QString shortSharerName(const QString& name) {
  const QList<uint> points = name.toUcs4();
  if (points.size() <= 15) return name;
  // toUcs4() yields uint while fromUcs4() takes char32_t; the cast relies on both being 32 bits
  // wide.
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), 15) + "...";
}

// ---- split button --------------------------------------------------------------------------

ConfControlBarButton::ConfControlBarButton(TapHandler onMainTap, TapHandler onArrowTap,
                                           QString label, QString tooltip, bool enabled,
                                           QWidget* parent)
    : QWidget(parent),
      onMainTap_(std::move(onMainTap)),
      onArrowTap_(std::move(onArrowTap)),
      tooltip_(std::move(tooltip)),
      enabled_(enabled) {
  // The icon and the text colour are fixed here from enabled, so a change of state needs a new
  // button, as ConfControlAnnotationWidget::refresh() makes.
  auto* row = bareRow(this);
  main_ = new SplitPart(this, true, this);
  auto* mainRow = bareRow(main_);
  mainRow->addSpacing(8);
  mainRow->addWidget(image(kImages + (enabled ? "videoconf_controlbar_annotation_n.svg"
                                              : "videoconf_controlbar_annotation_d.svg"),
                           14, main_));
  mainRow->addSpacing(4);
  label_ = barText(label, 12, enabled ? QColor(0xE7, 0xE7, 0xE8) : QColor(0x77, 0x79, 0x7D), main_);
  mainRow->addWidget(label_);
  mainRow->addSpacing(5);
  mainRow->addWidget(divider(main_));
  arrow_ = new SplitPart(this, false, this);
  auto* arrowRow = bareRow(arrow_);
  arrowRow->addSpacing(4);
  arrowRow->addWidget(image(kImages + "videoconf_controlbar_annotation_downarrow.svg", 12, arrow_));
  arrowRow->addSpacing(4);
  row->addWidget(main_, 0, Qt::AlignVCenter);
  row->addWidget(arrow_, 0, Qt::AlignVCenter);
}

// Disabled wins over pressed, and pressed over hovered. The disabled colour equals the resting
// one, so the icon and the label alone show the difference.
QColor ConfControlBarButton::partColor(bool enabled, bool pressed, bool hovered) {
  if (!enabled) return QColor(0x47, 0x49, 0x4F);
  if (pressed) return QColor(0x3E, 0x40, 0x45);
  if (hovered) return QColor(0x58, 0x5B, 0x62);
  return QColor(0x47, 0x49, 0x4F);
}

// While the button is disabled the flags stay as they are. Setting a flag to the value it already
// has returns early and saves a repaint.
void ConfControlBarButton::setFlag(bool& flag, bool value) {
  if (!enabled_ || flag == value) return;
  flag = value;
  main_->update();
  arrow_->update();
}

// The tooltip names the button also while it is disabled; only its flags
// stand still then.
void ConfControlBarButton::mainEntered() {
  // The tip is anchored to the whole button, arrow half included, not to the half under the
  // pointer.
  if (!tooltip_.isEmpty())
    DesktopChannelManager::instance().showToolTip(tooltip_.toStdString(), getWidgetRect(this));
  setFlag(mainHovered, true);
}

void ConfControlBarButton::mainLeft() {
  if (!tooltip_.isEmpty()) DesktopChannelManager::instance().hideToolTip();
  setFlag(mainHovered, false);
}

void ConfControlBarButton::mainTapped() {
  // enabled_ is this class's own flag and not the widget's enabled state, so taps still arrive
  // while it is false and have to be dropped here.
  if (enabled_ && onMainTap_) onMainTap_(getWidgetRect(this));
}

void ConfControlBarButton::arrowTapped() {
  if (!enabled_ || !onArrowTap_) return;
  QRectF r = getWidgetRect(this);
  // setLeft() keeps the right edge in place, so the handler gets the last 20 pixels, as wide as
  // the arrow half's 4 + 12 + 4. For a button from x = 100 to 200 the rectangle starts at 180.
  r.setLeft(r.right() - 20);
  onArrowTap_(r);
}

// ---- mark button and sharer text -----------------------------------------------------------

namespace {

// Opens the annotate menu under the arrow once the host told where the
// window is.
QCoro::Task<void> openAnnotateMenu(QRectF arrow) {
  auto& channel = DesktopChannelManager::instance();
  // arrow is a copy, which the coroutine needs because it resumes after the tap handler has
  // returned.
  const QRectF frame = co_await channel.getViewFrameOnScreen();
  // The arrow's rectangle is relative to the window, so the frame's corner is added. With the
  // frame at (300, 100) and the arrow's right edge at 200 and bottom at 40, the origin is (488,
  // 140).
  const double x = frame.left() + arrow.right() - 12;
  const double y = frame.top() + arrow.bottom();
  FloatPageOptions options;
  options.show = false;
  Json params = Json::object();
  params["originX"] = x;
  params["originY"] = y;
  params["arrowEdge"] = 1;
  params["isSharer"] = false;
  std::string page = "conf_annotate_menu";
  // The anchor starts at the arrow's top, whereas the menu's origin lies at its bottom.
  const QRectF anchor(x, frame.top() + arrow.top(), 200, 1);
  co_await channel.showGlobalFloatPage(std::move(page), std::move(params), anchor,
                                       std::move(options));
}

}  // namespace

ConfControlAnnotationWidget::ConfControlAnnotationWidget(ShareBarContext context, QWidget* parent)
    : ShareBarPart(std::move(context), parent) {
  // refresh() adds the button to this layout, so the layout has to exist before the first call.
  bareRow(this);
  watch(context_.board.get());
  refresh();
}

void ConfControlAnnotationWidget::refresh() {
  const bool enable = context_.board && context_.board->annotationEnable;
  // A missing board counts as disabled. Returning when nothing changed keeps the button, and its
  // hover and press state, through unrelated changes of the board.
  if (enable_ == enable) return;
  enable_ = enable;
  // Deleting the old button also takes it out of the layout, so the new one does not end up beside
  // it.
  delete button_;
  std::weak_ptr<ConfMainContentStateChangeNotifier> content = context_.content;
  const QString tips = QString::fromStdString(S().conf_control_bar_annotation_tips());
  button_ = new ConfControlBarButton(
      [content](QRectF) {
        if (auto state = content.lock()) state->askEnableAnnotation();
      },
      [](QRectF arrow) { engine::detach(openAnnotateMenu(arrow)); }, tips, tips, enable, this);
  layout()->addWidget(button_);
}

ShareMeetingInfoWidget::ShareMeetingInfoWidget(ShareBarContext context, QWidget* parent)
    : ShareBarPart(std::move(context), parent) {
  auto* row = bareRow(this);
  // The stretches at both ends keep the text and the annotation button together in the middle of
  // whatever width the bar gives.
  row->addStretch(1);
  auto* label = barText({}, 13, Qt::white, this);
  // refresh() elides the text to the same 200 pixels, so the two numbers have to change together.
  label->setMaximumWidth(200);
  text_ = label;
  row->addWidget(text_);
  row->addSpacing(12);
  mark_ = new ConfControlAnnotationWidget(context_, this);
  row->addWidget(mark_);
  row->addStretch(1);
  watch(context_.content.get());
  refresh();
}

// Returns the uncut sentence; the label holds just the elided one.
QString ShareMeetingInfoWidget::text() const { return fullText_; }

void ShareMeetingInfoWidget::refresh() {
  const auto& member = context_.content ? context_.content->shareMember : nullptr;
  // The uid and the name are compared together, so a new name for the same sharer also refreshes
  // the text. No sharer gives -1 and an empty name.
  std::pair<int64_t, std::string> shown{member ? member->uid : -1,
                                        member ? context_.content->shareMemberName : ""};
  if (shown_ == shown) return;
  shown_ = shown;
  // The master type is read now only: its own changes do not rebuild this.
  const std::string name = shortSharerName(QString::fromStdString(shown.second)).toStdString();
  const bool screen =
      context_.content && context_.content->forceMasterType == ZelkMeetingForceMasterType::shareScreen;
  fullText_ = QString::fromStdString(screen ? S().conf_control_bar_sharing_info(name)
                                            : S().conf_control_bar_rezizodivi_info(name));
  auto* label = static_cast<QLabel*>(text_);
  // The name has already been cut by code points; this cuts the whole sentence by pixels, so both
  // limits can apply to one text.
  label->setText(QFontMetrics(label->font()).elidedText(fullText_, Qt::ElideRight, 200));
}

// ---- unpin and more ------------------------------------------------------------------------

CancelShareDingWidget::CancelShareDingWidget(ShareBarContext context, ShareKind kind,
                                             QWidget* parent)
    : QWidget(parent) {
  HoverTipImage b;
  b.normalImage = kImages + "videoconf_controlbar_cancel_top_n.svg";
  b.hoverImage = kImages + "videoconf_controlbar_cancel_top_h.svg";
  b.downImage = kImages + "conf_controlbar_cancel_top_d.svg";
  b.tips = QString::fromStdString(S().conf_control_bar_canceltop_tips());
  b.width = b.height = 22;
  std::weak_ptr<ConfMainContentStateChangeNotifier> content = context.content;
  std::weak_ptr<ConfMemberListViewModel> members = context.members;
  const bool lumShare = isLumShare(kind);
  b.onTap = [content, members, lumShare](QRectF) {
    auto state = content.lock();
    if (!state) return;
    // A lumShare is unpinned through the content notifier. Any other share goes through the member
    // list, and nothing happens if the list is gone or no sharer is set.
    if (lumShare) {
      state->unpinLumShareAction();
      return;
    }
    if (auto list = members.lock(); list && state->shareMember)
      list->unForceMaster(state->shareMember, true, true);
  };
  button_ = b.createState(this);
  bareRow(this)->addWidget(button_);
}

ConfControlBarMore::ConfControlBarMore(ShareBarContext context, ShareKind kind, QWidget* parent)
    : QWidget(parent) {
  HoverTipImage b;
  b.normalImage = kImages + "conf_bar_more_n.svg";
  b.hoverImage = kImages + "conf_bar_more_h.svg";
  b.downImage = kImages + "conf_bar_more_d.svg";
  b.width = b.height = 22;
  std::weak_ptr<ConfMainContentStateChangeNotifier> content = context.content;
  // kind travels with the handler so that the menu window is told which share it is opened for.
  b.onTap = [content, kind](QRectF rect) {
    if (auto state = content.lock()) state->showConfShareMoreMenuWindow(rect, kind);
  };
  button_ = b.createState(this);
  bareRow(this)->addWidget(button_);
}

// ---- the bars ------------------------------------------------------------------------------

ConfControlBar::ConfControlBar(ShareBarContext context, QWidget* parent)
    : ConfControlBar(std::move(context), false, parent) {}

ConfControlBar::ConfControlBar(ShareBarContext context, bool lumShare, QWidget* parent)
    : QWidget(parent) {
  // The left controls, the centre and the speaking bar are placed by hand in resizeEvent() instead
  // of in a layout, which centres the middle one on the whole bar and not on the room between its
  // neighbours.
  left_ = new QWidget(this);
  auto* row = bareRow(left_);
  // For a lumShare the left block stays empty unless isOrganisationOneUser() holds; its row then
  // has no width.
  if (!lumShare) {
    row->addWidget(new CancelShareDingWidget(context, std::nullopt, left_));
    row->addSpacing(12);
    row->addWidget(divider(left_));
    row->addSpacing(12);
    row->addWidget(new ShareScreenZoomWidget(context.content, true, left_));
  } else if (isOrganisationOneUser()) {
    row->addWidget(new CancelShareDingWidget(context, ZelkMeetingForceMasterType::lumShare, left_));
    row->addSpacing(12);
    row->addWidget(divider(left_));
    row->addSpacing(12);
    row->addWidget(new LumShareBackWidget(context, left_));
    row->addSpacing(12);
    row->addWidget(new LumShareRefreshWidget(context, left_));
  }
  if (lumShare) centre_ = new LumShareInfoWidget(context, this);
  else centre_ = new ShareMeetingInfoWidget(context, this);
  speaking_ = new ConfSpeakingBar(true, context.members, context.content, this);
  // Put beneath the other two, so that on a tight bar the text is covered by the controls and does
  // not cover them.
  centre_->lower();
}

void ConfControlBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int h = height();
  const QSize l = left_->sizeHint();
  left_->setGeometry(12, (h - l.height()) / 2, l.width(), l.height());
  const QSize c = centre_->sizeHint();
  // In a bar 900 wide a centre of 260 starts at 320. A hint wider than the bar is limited to the
  // bar's width, which keeps the start at 0 instead of below it.
  const int cw = std::min(width(), c.width());
  centre_->setGeometry((width() - cw) / 2, (h - c.height()) / 2, cw, c.height());
  // Taken at its current size, whereas the other two are given theirs above. At a width of 100 in
  // a bar of 900 it starts at 797.
  const QSize s = speaking_->size();
  speaking_->move(width() - 3 - s.width(), (h - s.height()) / 2);
}

ConfControlBarNormalWidget::ConfControlBarNormalWidget(ShareBarContext context, ShareKind kind,
                                                       QWidget* parent)
    : QWidget(parent), context_(std::move(context)), kind_(kind) {
  // Left empty here because the width is not known yet; resizeEvent() fills the row.
  bareRow(this);
}

void ConfControlBarNormalWidget::resizeEvent(QResizeEvent* event) {
  const bool full = normalBarShowsFullRow(event->size().width());
  // Builds the row when the width crosses the limit of 587, not on every resize.
  if (fullRow_ != full) build(full);
  QWidget::resizeEvent(event);
}

void ConfControlBarNormalWidget::build(bool fullRow) {
  fullRow_ = fullRow;
  auto* row = static_cast<QHBoxLayout*>(layout());
  // takeAt() hands over the layout item but does not delete its widget, so both are deleted. For a
  // spacing widget() is null, and deleting that does nothing.
  while (QLayoutItem* item = row->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const bool lumShare = isLumShare(kind_);
  // False just for a lumShare without isOrganisationOneUser(). Neither branch below then adds
  // anything, and the row starts with the share's info.
  const bool leftControls = !lumShare || isOrganisationOneUser();
  if (fullRow && leftControls) {
    row->addSpacing(8);
    row->addWidget(new CancelShareDingWidget(context_, kind_, this));
    row->addSpacing(12);
    row->addWidget(divider(this));
    if (lumShare) {
      row->addSpacing(12);
      row->addWidget(new LumShareBackWidget(context_, this));
      row->addSpacing(12);
      row->addWidget(new LumShareRefreshWidget(context_, this));
    } else {
      // The zoom controls bring their own lead after the divider.
      row->addWidget(new ShareScreenZoomWidget(context_.content, false, this));
    }
  } else if (!fullRow && leftControls) {
    // The short row has the more button in place of the unpin button and the share's own controls.
    row->addSpacing(8);
    row->addWidget(new ConfControlBarMore(context_, kind_, this));
  }
  // The stretch of 1 gives the info the room that is left and so pushes the speaking bar to the
  // right end.
  if (lumShare) row->addWidget(new LumShareInfoWidget(context_, this), 1);
  else row->addWidget(new ShareMeetingInfoWidget(context_, this), 1);
  row->addWidget(new ConfSpeakingBar(true, context_.members, context_.content, this));
}

ConfControlSmallBar::ConfControlSmallBar(ShareBarContext context, ShareKind kind, QWidget* parent)
    : QWidget(parent) {
  auto* row = bareRow(this);
  const bool lumShare = isLumShare(kind);
  // The same condition as for the left controls of the wider bars, so a lumShare may have no more
  // button here either.
  if (!lumShare || isOrganisationOneUser()) {
    row->addSpacing(8);
    row->addWidget(new ConfControlBarMore(context, kind, this));
  }
  // The slot follows the share member alone, whatever is shared.
  row->addWidget(new LumShareNoticeSlot(context, 8, this));
  // The wider bars get the annotation button inside ShareMeetingInfoWidget. This bar leaves that
  // widget out, so it adds the button itself.
  if (lumShare) row->addWidget(new LumShareActionButton(context, this));
  else row->addWidget(new ConfControlAnnotationWidget(context, this));
  // Nothing else in this row is given a stretch, so this one takes the spare width and keeps the
  // speaking bar at the right end.
  row->addStretch(1);
  row->addWidget(new ConfSpeakingBar(true, context.members, context.content, this));
}

// ---- the entry -----------------------------------------------------------------------------

ConfShareControlAdapterBar::ConfShareControlAdapterBar(ShareBarContext context, ShareKind kind,
                                                       QWidget* parent)
    : QWidget(parent), context_(std::move(context)), kind_(kind) {
  setFixedHeight(kHeight);
  // Lets a QWidget subclass paint the background given in its style sheet.
  setAttribute(Qt::WA_StyledBackground);
  setObjectName("shareControlBar");
  // The selector limits the background to this widget; a bare rule would pass on to the children
  // as well.
  setStyleSheet("#shareControlBar { background: #343538; }");
  // holder_ stays while bar_ is exchanged, so the gesture detector is set up once and keeps the
  // same child.
  holder_ = new QWidget;
  bareRow(holder_);
  std::weak_ptr<ConfMainContentStateChangeNotifier> content = context_.content;
  std::weak_ptr<ConfWindowStateChangeNotifier> window = context_.window;
  DesktopGestureDetector::Callbacks callbacks;
  callbacks.onDoubleTap = [content, window] {
    auto state = content.lock();
    // A double tap toggles the window's zoom in the speaker display mode and is ignored in the
    // others.
    if (!state || state->displayMode != ZelkVideoDisplayMode::speaker) return;
    if (auto w = window.lock()) engine::detach(w->toggleZoomStyle());
  };
  // Every press on the bar, its buttons included, may start moving the window.
  callbacks.onPanDown = [](QPointF) { DesktopChannelManager::instance().startDragWindow(); };
  gestures_ = new DesktopGestureDetector(holder_, callbacks, this);
}

void ConfShareControlAdapterBar::resizeEvent(QResizeEvent* event) {
  // Picked first, so that a new bar is already in the holder when the detector gets its size.
  pick(event->size().width());
  gestures_->setGeometry(rect());
  QWidget::resizeEvent(event);
}

void ConfShareControlAdapterBar::pick(double width) {
  const ConfControlAdapterBarSize size = controlBarSizeForWidth(width);
  // Within one size class the bar is kept and just resized: 900 to 1200 builds nothing, while 820
  // to 800 replaces the large bar with the normal one.
  if (size_ == size) return;
  size_ = size;
  // Also takes the old bar out of the holder's layout, leaving room for its successor.
  delete bar_;
  const bool lumShare = isLumShare(kind_);
  switch (size) {
    case ConfControlAdapterBarSize::large:
      bar_ = lumShare ? static_cast<QWidget*>(new ConfControlLumshareBar(context_, holder_))
                      : new ConfControlBar(context_, holder_);
      break;
    // Any kind but lumShare is passed on as std::nullopt, here and for the small bar, so the bars
    // and their more menu tell two cases apart.
    case ConfControlAdapterBarSize::normal:
      bar_ = new ConfControlBarNormalWidget(
          context_, lumShare ? ShareKind(ZelkMeetingForceMasterType::lumShare) : std::nullopt,
          holder_);
      break;
    case ConfControlAdapterBarSize::small:
      bar_ = new ConfControlSmallBar(
          context_, lumShare ? ShareKind(ZelkMeetingForceMasterType::lumShare) : std::nullopt,
          holder_);
      break;
  }
  // Being added to the layout also gets a bar shown that was created after the holder became
  // visible, so no show() is needed.
  holder_->layout()->addWidget(bar_);
}
