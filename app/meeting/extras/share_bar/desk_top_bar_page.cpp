/*
 * Draws the share bar in the form that forms_ holds and reports pointer, drag and size back to it.
 * Events from the bus update the bar state or the forms. A state change compares a key of the
 * layout-deciding fields: if it differs, the whole content is deleted and built anew, otherwise
 * the time label alone is updated. Since a rebuild can delete the widget under the pointer, the
 * page itself grabs the mouse during a drag. Button taps are relayed to the main engine, handed to
 * the bar state, or start a detached coroutine that opens a menu.
 */
#include "app/meeting/extras/share_bar/desk_top_bar_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/meeting/ai/conf_aigc/conf_tool_bar_aigc_btn.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/bars/conf_guide_popup.h"
#include "app/meeting/bars/conf_tool_bar_button.h"
#include "app/meeting/bars/meeting_icons.h"
#include "app/meeting/extras/meeting_timer/desk_top_bar_mt_timer.h"
#include "app/meeting/extras/share_bar/desk_top_bar_forms.h"
#include "app/meeting/extras/share_bar/desk_top_bar_menus.h"
#include "app/meeting/extras/share_bar/desk_top_bar_state_change_notifier.h"
#include "app/meeting/extras/share_bar/desk_top_bar_window_channel.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/api2_front_impl.h"
#include "app/services/log_util.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/native_lottie.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
namespace menus = desk_top_bar_menus;

const QString kToolbar = QStringLiteral("images/meeting/toolbar/");

// The name "camera_on" with the suffix "_n.svg" gives
// images/meeting/toolbar/videoconf_toolbar_camera_on_n.svg. Pictures with another prefix, such as
// videoconf_desktopbar_, are spelled out from kToolbar instead.
QString toolbarImage(const QString& name, const char* suffix) {
  return kToolbar + "videoconf_toolbar_" + name + suffix;
}

// A rectangle with its own radius at each corner, clockwise from the top left.
QPainterPath roundedPath(const QRectF& r, double tl, double tr, double br, double bl) {
  // arcTo takes the square around the full circle and counts angles counterclockwise from three
  // o'clock, so each sweep of -90 runs clockwise. With the right edge at 52 and a radius of 6, the
  // top right square spans 40 to 52 and the arc leads from (46, 0) to (52, 6). A radius of 0 needs
  // no arc, as the straight line already ends in the corner.
  QPainterPath path;
  path.moveTo(r.left() + tl, r.top());
  path.lineTo(r.right() - tr, r.top());
  if (tr > 0) path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
  path.lineTo(r.right(), r.bottom() - br);
  if (br > 0) path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
  path.lineTo(r.left() + bl, r.bottom());
  if (bl > 0) path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
  path.lineTo(r.left(), r.top() + tl);
  if (tl > 0) path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
  path.closeSubpath();
  return path;
}

// A box with a fill, a gradient or rounded corners, and a pointer report.
class BarBox : public QWidget {
 public:
  using QWidget::QWidget;
  std::function<void()> onEnter;
  std::function<void()> onPress;
  // Empty paints nothing, one colour fills flat, and two make a gradient from the first to the
  // second; further entries are not read.
  std::vector<QColor> colors;
  // A left-to-right gradient, rounded on the left only (the handle block).
  bool horizontal = false;
  // The radii of the upper and lower corners; with horizontal set they apply to the left corners
  // and the right ones stay square.
  double topRadius = 0, bottomRadius = 0;

 protected:
  void enterEvent(QEnterEvent*) override {
    if (onEnter) onEnter();
  }
  void mousePressEvent(QMouseEvent*) override {
    if (onPress) onPress();
  }
  void paintEvent(QPaintEvent*) override {
    if (colors.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const QPainterPath path = roundedPath(r, topRadius, horizontal ? 0 : topRadius,
                                          horizontal ? 0 : bottomRadius, bottomRadius);
    if (colors.size() == 1) {
      p.fillPath(path, colors[0]);
      return;
    }
    // Left to right for the handle block, top to bottom otherwise. Reading colors[1] relies on the
    // returns above having dealt with zero and one colour.
    QLinearGradient g(r.topLeft(), horizontal ? r.topRight() : r.bottomLeft());
    g.setColorAt(0, colors[0]);
    g.setColorAt(1, colors[1]);
    p.fillPath(path, g);
  }
};

// The drag handle: pressing starts the host's window drag (the page takes
// the release, wherever it lands); its own click does nothing.
class DragHandle : public PointerRegion {
 public:
  DragHandle(std::function<void()> onPress, QWidget* parent)
      : PointerRegion(parent), onPress_(std::move(onPress)) {
    setFixedSize(20, 44);
    setCursor(Qt::OpenHandCursor);
  }

 protected:
  void pointerEnter() override { setState(hover_ = true, down_); }
  void pointerExit() override { setState(hover_ = false, down_); }
  void pointerDown(QPointF) override {
    setState(hover_, down_ = true);
    // Last: the drag draws the bar anew, this handle with it.
    onPress_();
  }
  void pointerUp(QPointF) override { setState(hover_, down_ = false); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // A pressed handle shows the pressed picture whether or not the pointer is still over it.
    const char* look = down_ ? "d" : hover_ ? "h" : "n";
    paintAsset(p, QStringLiteral("images/meeting/toolbar/videoconf_desktopbar_drag_%1.svg").arg(look),
               QRectF(rect()));
  }

 private:
  // The callers assign hover_ and down_ inside the argument list, so the fields are already set on
  // entry and a repaint is all that is left to do.
  void setState(bool, bool) { update(); }
  std::function<void()> onPress_;
  bool hover_ = false;
  bool down_ = false;
};

bool englishInterface() {
  // Searching backwards from position 0 can match at the start alone, so this is a prefix test:
  // "en" and "en_US" pass, "zh" does not.
  return MessageService::instance().currentLocale().rfind("en", 0) == 0;
}

QLabel* textLabel(QWidget* parent, const QString& text, double size, int weight, QColor color) {
  auto* label = new QLabel(text, parent);
  const TextStyle style = baseTextStyle(size, weight, color);
  label->setFont(style.font);
  // A QFont carries no colour, so the text colour goes in through the label's own palette.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

QWidget* image(QWidget* parent, const QString& path, double w, double h) {
  HoverTipImage picture;
  picture.normalImage = path;
  picture.width = w;
  picture.height = h;
  QWidget* view = picture.createState(parent);
  // Fractions of the size are cut off here, while the picture keeps the exact width and height.
  view->setFixedSize(static_cast<int>(w), static_cast<int>(h));
  return view;
}

QWidget* divider(QWidget* parent) {
  auto* line = new BarBox(parent);
  line->colors = {QColor::fromRgba(0xFF83848C)};
  line->setFixedSize(1, 12);
  return line;
}

// File names without folder and ending; _buildBottomBody adds the folder, "_n.png" or "_d.png" for
// the background, and ".svg" for the icon.
struct TimerLook {
  const char* background;
  const char* icon;
};

TimerLook timerLook(const ConfTemplateTimer& timer) {
  // Checked before the flag, so an idle timer looks black whatever flag it still carries.
  if (timer.idle) return {"mt_title_bg_black", "mt_title_icon_default"};
  switch (timer.flag) {
    case ConfTimerFlag::countdown:
      return {"mt_title_bg_green", "mt_title_icon_start"};
    case ConfTimerFlag::lessOneMinute:
    case ConfTimerFlag::lessFiveSecond:
      return {"mt_title_bg_red", "mt_title_icon_countdown"};
    case ConfTimerFlag::timeout:
      return {"mt_title_bg_orange", "mt_title_icon_timeout"};
    case ConfTimerFlag::pause:
      return {"mt_title_bg_gray", "mt_title_icon_pause"};
    // A running timer with a flag not listed above, such as unknown, gets the blue background and
    // the default icon.
    default:
      return {"mt_title_bg_blue", "mt_title_icon_default"};
  }
}

void relayToMain(const char* method) {
  ConfEngineStateUtil::callMeetingMethod(std::nullopt, {ConfFrontEngineType::voipMain}, method);
}

}  // namespace

DeskTopBar::DeskTopBar(EventBus* eventBus, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DeskTopBar"));
  setAttribute(Qt::WA_TranslucentBackground);
  // The state and the forms must exist before the bus is subscribed, because the event handlers
  // use both without a check.
  _initChangeNotifier();
  // Without a bus of its own the page listens on the one Api2FrontImpl provides.
  _initNativeMsgChannel(eventBus ? *eventBus : Api2FrontImpl::getEventBus());
  LogUtil::info(kTag, "共享工具栏初始化完成");
  _buildContent();
}

DeskTopBar::~DeskTopBar() {
  // The drawn widgets listen to the bar state: they go first, while it still lives.
  qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  // These pointed into the widgets just deleted. Cleared, they let the hide control's rectangle
  // come out empty if a hook still asks for it.
  content_ = hideControl_ = nullptr;
  timeLabel_ = nullptr;
  // The bar state is disposed last: forms_ holds a reference to it and listener_ is registered
  // with it.
  forms_->dispose();
  if (_guidePopup) _guidePopup->dismiss(true);
  // Ends the bus handlers, which capture this page.
  _nativeMsgSubscription.clear();
  _desktopBarState->removeListener(listener_);
  _desktopBarState->dispose();
}

void DeskTopBar::registerPage() {
  // The builder ignores its JSON argument; the router has to be given it before a page of this
  // name is asked for.
  DesktopSovikRouter::setPageBuilder("DeskTopBar", [](const Json&) {
    return std::unique_ptr<QWidget>(new DeskTopBar());
  });
}

void DeskTopBar::_initChangeNotifier() {
  _desktopBarState = DeskTopBarStateChangeNotifier::create();
  DeskTopBarForms::Hooks hooks;
  hooks.redraw = [this] { _buildContent(); };
  // Empty when no hide control is drawn, which is so in the mini and the collapsed form.
  hooks.hideControlRect = [this] { return hideControl_ ? getWidgetRect(hideControl_) : QRectF(); };
  hooks.showMiniHint = [this](QRectF rect) {
    ConfGuidePopupOptions options;
    options.text = QString::fromStdString(S().conf_desktopbar_minimize_tools());
    options.textStyle = baseTextStyle(10, 400, Qt::white);
    options.gradientColors = std::vector<QColor>{QColor::fromRgba(0xFF303033), QColor::fromRgba(0xFF303033)};
    options.borderRadius = 4;
    options.padding = QMargins(5, 0, 5, 0);
    options.anchorPadding = 4;
    options.arrowDirection = ArrowDirection::up;
    options.arrowOffset = -24;
    options.forceCloseButtonDismiss = true;
    // Assigning here destroys the popup of an earlier hint.
    _guidePopup = std::make_unique<ConfGuidePopup>(this, ConfGuidePopupStyle::shortText, options);
    // The popup's measures are set before show, which places it at the rectangle.
    _guidePopup->popupHeight = 20;
    _guidePopup->arrowWidth = 6;
    _guidePopup->arrowHeight = 3;
    _guidePopup->show(rect);
  };
  hooks.dismissHint = [this] {
    if (_guidePopup) _guidePopup->dismiss(true);
  };
  // The forms keep a reference to the state, so the state is created first. The hooks capture this
  // page and are valid for as long as it owns forms_.
  forms_ = std::make_unique<DeskTopBarForms>(*_desktopBarState, std::move(hooks));
  // The handle is kept because the destructor needs it to remove the listener.
  listener_ = _desktopBarState->addListener([this] { _onBarChanged(); });
}

void DeskTopBar::_initNativeMsgChannel(EventBus& bus) {
  _windowChannel = std::make_unique<DeskTopBarWindowChannel>(bus);
  _windowChannel->registerNativeEvent();
  // The subscriptions are kept in the vector, so clearing it in the destructor is what ends all
  // three. The state event goes to the bar state, the two pointer and show events go to the forms.
  _nativeMsgSubscription.push_back(bus.on<DeskTopBarStateSyncEvent>(
      [this](const DeskTopBarStateSyncEvent& e) { _desktopBarState->syncNativeData(e.map); }));
  _nativeMsgSubscription.push_back(bus.on<MouseEnterExitMenuEvent>(
      [this](const MouseEnterExitMenuEvent& e) { forms_->onMouseInOut(e.map); }));
  _nativeMsgSubscription.push_back(bus.on<DeskTopBarShowEvent>(
      [this](const DeskTopBarShowEvent& e) { forms_->onShowEvent(e.map); }));
}

void DeskTopBar::startDrag() {
  // The drag draws the bar anew, the pressed strip or handle with it: the
  // page holds the pointer so that the release ends the drag wherever it
  // lands, even off the window.
  grabMouse();
  // Set before the forms hear of the press, as that can redraw the bar. mouseReleaseEvent ends a
  // drag only when this is set.
  dragGrabbed_ = true;
  forms_->dragPressed();
}

void DeskTopBar::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragGrabbed_) return QWidget::mouseReleaseEvent(event);
  // Cleared first and the mouse given back before the forms are told, so one press leads to one
  // dragReleased.
  dragGrabbed_ = false;
  releaseMouse();
  forms_->dragReleased();
}

void DeskTopBar::showEvent(QShowEvent*) {
  // A window can be hidden and shown again; the hold of the expanded form starts with the first
  // showing alone.
  if (firstFrame_) return;
  firstFrame_ = true;
  // Once the frame being shown has been drawn.
  engine::post([self = QPointer<DeskTopBar>(this)] {
    // The QPointer turns null if the page is deleted before the posted call runs.
    if (self) self->forms_->firstFrameDrawn();
  });
}

// What decides the layout beyond single fields; the rest redraws in place.
static std::string shapeOf(const DeskTopBarStateChangeNotifier& b, const DeskTopBarForms& f) {
  const ConfTemplateTimer& t = b.templateTimer();
  // The key is a string of one character for each flag in a fixed order, followed by the numbers
  // and texts. It is compared with the key of the last build, so its parts need to be stable but
  // not readable.
  std::string key;
  // A field that _buildContent uses to choose a widget, a picture or a width belongs in this key.
  // If it is left out, a change of that field alone stays undrawn until something else causes a
  // rebuild.
  for (bool flag : {f.miniMode(), f.showTop(), f.showsHideAnimation(), b.isShowAIGCEntry(),
                    b.aigcState() == AIGCButtonState::on,
                    b.showRecordBtn(), b.showSummaryBtn(), b.showNoteBtn(), b.sharePause(),
                    b.recordState(), b.recordEnable(), t.idle, t.flagShown, b.showMicError(),
                    b.cameraState(), b.showChatRedDot(), b.annotateEnable(), b.selectMore(),
                    b.selectMicArrow(), b.selectCameraArrow(), b.selectShareArrow(),
                    b.selectMemberArrow(), b.selecAnnotateArrow()})
    key += flag ? '1' : '0';
  // The slashes keep neighbouring numbers apart: state 1 with 12 members gives "1/12/", state 11
  // with 2 members would give "11/2/", and without them both would read "112".
  key += std::to_string(static_cast<int>(b.micState())) + "/" + std::to_string(b.memberNum()) + "/" +
         b.recordTitle().value_or("") + "/";
  key += std::to_string(static_cast<int>(t.flag));
  // Quality counts by its picture name, so readings that share a picture cause no rebuild.
  key += networkLook(b.networkQuality()).name;
  const std::string time = b.confTime().value_or("00:00");
  // From two colons on the label needs its wider form: "59:59" gives m and "1:00:00" gives h, so
  // passing the hour rebuilds the bar once, while the seconds in between do not.
  key += std::count(time.begin(), time.end(), ':') >= 2 ? 'h' : 'm';
  return key;
}

void DeskTopBar::_onBarChanged() {
  // The forms are part of the key too, but they ask for their redraw through the hook; this path
  // serves changes of the bar state.
  if (shapeOf(*_desktopBarState, *forms_) != shapeKey_) {
    _buildContent();
    return;
  }
  // Only the time moved: the rest keeps its pointer state.
  if (timeLabel_) timeLabel_->setText(QString::fromStdString(_desktopBarState->confTime().value_or("00:00")));
}

void DeskTopBar::_buildContent() {
  // Taken before building, so that the next change is compared with what is being drawn now.
  shapeKey_ = shapeOf(*_desktopBarState, *forms_);
  // Deleting the content deletes its children too, among them the hide control and the time label,
  // so those pointers are cleared with it. On the first build content_ is null and nothing
  // happens.
  delete content_;
  content_ = nullptr;
  hideControl_ = nullptr;
  timeLabel_ = nullptr;
  // The mini form wins over showTop: while it is on, neither the buttons nor the strip are built.
  if (forms_->miniMode()) {
    HoverImageButton ball;
    ball.normalImage = kToolbar + "videoconf_desktopbar_floatball_n.svg";
    ball.hoverImage = kToolbar + "videoconf_desktopbar_floatball_d.svg";
    // The ball has no pressed picture of its own.
    ball.downImage = ball.hoverImage;
    ball.size = QSizeF(30, 30);
    ball.onTap = [this] { forms_->enableMiniMode(false); };
    ball.onDown = [this] { forms_->floatBallPressed(); };
    content_ = ball.createState(this);
    content_->setObjectName(QStringLiteral("DeskTopBarBall"));
    content_->setFixedSize(30, 30);
  } else if (forms_->showTop()) {
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The buttons keep their own width in the middle, while the strip below fills the width of the
    // column.
    column->addWidget(_buildTopBody(content_), 0, Qt::AlignHCenter);
    column->addWidget(_buildBottomBody(content_, true));
    content_->setObjectName(QStringLiteral("DeskTopBarOpen"));
  } else {
    content_ = _buildBottomBody(this, false);
    content_->setObjectName(QStringLiteral("DeskTopBarCollapsed"));
  }
  // The size has to be settled before placing, since centring uses the content's width, and before
  // reporting.
  content_->adjustSize();
  placeContent();
  content_->show();
  _reportSize();
}

void DeskTopBar::placeContent() {
  // Centred, but never left of the window: 700 wide content in an 800 wide window starts at 50,
  // and in a 600 wide one at 0 instead of -50.
  if (content_) content_->move(std::max(0, (width() - content_->width()) / 2), 0);
}

void DeskTopBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeContent();
}

void DeskTopBar::_reportSize() {
  // The larger of the wanted and the actual size, width and height taken separately.
  const QSize size = content_->sizeHint().expandedTo(content_->size());
  // The window is only ever enlarged here. A smaller form leaves it as it is, and sizeReported
  // tells the forms the size really drawn.
  resize(std::max(width(), size.width()), std::max(height(), size.height()));
  // Once per size and once per form drawn anew: a button redrawn in place
  // leaves the window where the user dragged it.
  const int form = forms_->miniMode() ? 0 : forms_->showTop() ? 1 : 2;
  if (form == lastForm_ && size == lastSize_) return;
  // Both are stored before the call, so a redraw started from within it with the same form and
  // size would not report again.
  lastForm_ = form;
  lastSize_ = size;
  forms_->sizeReported(QSizeF(size));
}

QWidget* DeskTopBar::_buildTopBody(QWidget* parent) {
  auto* body = new BarBox(parent);
  body->colors = {QColor::fromRgba(0xFF25262B), QColor::fromRgba(0xFF1D1F23)};
  body->topRadius = body->bottomRadius = 6;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  DeskTopBarStateChangeNotifier& bar = *_desktopBarState;

  // The handle block: the hide control and the drag handle.
  auto* handle = new BarBox(body);
  handle->colors = {QColor::fromRgba(0xFF17191C), Qt::black};
  handle->horizontal = true;
  handle->topRadius = handle->bottomRadius = 6;
  // The sum of its parts: 4 + 20 + 4 + 20 + 4 across and 4 + 44 + 4 down give 52 by 52. Changing a
  // margin, the spacing or a control's size means changing this too.
  handle->setFixedSize(52, 52);
  auto* handleRow = new QHBoxLayout(handle);
  handleRow->setContentsMargins(4, 4, 4, 4);
  handleRow->setSpacing(4);
  if (forms_->showsHideAnimation()) {
    // The animation takes no tap, so the bar cannot be sent to its mini form from here while it is
    // being dragged.
    hideControl_ = TextureLottie{kToolbar + "videoconf_desktopbar_hide.json", 20, 44}.createState(handle);
  } else {
    HoverImageButton hide;
    hide.normalImage = kToolbar + "videoconf_desktopbar_hide_n.svg";
    hide.hoverImage = kToolbar + "videoconf_desktopbar_hide_h.svg";
    hide.downImage = kToolbar + "videoconf_desktopbar_hide_d.svg";
    hide.size = QSizeF(20, 44);
    hide.onTap = [this] { forms_->enableMiniMode(true); };
    hideControl_ = hide.createState(handle);
  }
  hideControl_->setObjectName(QStringLiteral("DeskTopBarHide"));
  hideControl_->setFixedSize(20, 44);
  handleRow->addWidget(hideControl_);
  handleRow->addWidget(new DragHandle([this] { startDrag(); }, handle));
  row->addWidget(handle);

  // Makes one toolbar button from a picture name, a label and its handlers. An empty arrow handler
  // leaves the arrow off, and arrowSelected then has no effect.
  auto button = [&](const QString& name, const std::string& label, std::function<void(QRectF)> tap,
                    std::function<void(QRectF)> arrow = nullptr, bool arrowSelected = false,
                    bool enabled = true) {
    ConfToolBarButton b;
    b.normalImage = toolbarImage(name, "_n.svg");
    b.hoverImage = toolbarImage(name, "_h.svg");
    b.pressedImage = toolbarImage(name, "_d.svg");
    b.label = QString::fromStdString(label);
    b.onTap = std::move(tap);
    b.enabled = enabled;
    if (arrow) {
      b.moreArr = MoreArr::down;
      b.onMoreTap = std::move(arrow);
      b.selectedArrow = arrowSelected;
    }
    return b;
  };
  // Returns a handler that opens the named page below the button. The name is captured as a bare
  // pointer, so it has to be a string literal.
  auto arrowMenu = [this](const char* page) {
    return [this, page](QRectF rect) { engine::detach(menus::showArrowMenu(*_desktopBarState, page, rect)); };
  };
  // For buttons whose click the bar state handles. The tap handlers take a copy of this lambda,
  // because it ends with this method while they live on with their buttons.
  auto routed = [this](ConfDeskTopBarButton which, const char* name) {
    MeetingLog::info(kTag, MeetingContext::ui,
                     std::string("_onButtonClick button:ConfDeskTopBarButton.") + name);
    _desktopBarState->onButtonClick(which);
  };
  if (bar.isShowAIGCEntry()) {
    // While AI minutes run the button opens their menu, otherwise it asks
    // for them; the bar plays no state animation on it.
    const bool on = bar.aigcState() == AIGCButtonState::on;
    ConfToolBarAIGCBtn aigc;
    aigc.normalAsset = kToolbar + (on ? "videoconf_toorbar_aigc_listen.json" : "videoconf_toorbar_aigc_off.svg");
    aigc.hoverAsset = kToolbar + (on ? "videoconf_toorbar_aigc_on_hover.json" : "videoconf_toorbar_aigc_off_hover.json");
    aigc.tapAsset = kToolbar + (on ? "videoconf_toorbar_aigc_on_click.json" : "videoconf_toorbar_aigc_off_click.json");
    aigc.onHover = [](QRectF rect) {
      DesktopChannelManager::instance().showToolTip(S().conf_toolbar_aigc_tips(), rect);
    };
    aigc.onExit = [] { DesktopChannelManager::instance().hideToolTip(); };
    // on is fixed when the button is built. That holds because shapeOf includes it, so a change of
    // the state builds a new button with a new handler.
    aigc.onTap = [this, on, routed](QRectF rect) {
      if (on) {
        engine::detach(menus::showAIGCMenu(*_desktopBarState, rect));
      } else {
        routed(ConfDeskTopBarButton::aigc, "aigc");
      }
    };
    QWidget* view = aigc.createState(body);
    view->setObjectName(QStringLiteral("DeskTopBarAigc"));
    row->addWidget(view);
  }
  // Collected first and turned into widgets in the loop below, which gives them one size and adds
  // their marks. The AI minutes button is another type and has gone into the row already.
  std::vector<ConfToolBarButton> buttons;
  // An error wins over a muted microphone; the speaking state uses the same picture as on and gets
  // its animation in the loop below.
  const QString mic = bar.showMicError() ? "mic_error" : bar.micState() == MicState::off ? "mic_off" : "mic_on";
  buttons.push_back(button(
      mic, S().conf_toolbar_microphone(),
      [this](QRectF) {
        // Reads the state at the moment of the click and before the click is relayed, so 1 stands
        // for a click on a muted microphone and 0 for any other.
        ZelkMeetingCommonReport::reportMicControlInfo(5, _desktopBarState->micState() == MicState::off ? 1 : 0);
        relayToMain("microphone_click");
      },
      arrowMenu("conf_audio_menu"), bar.selectMicArrow()));
  buttons.push_back(button(bar.cameraState() ? "camera_on" : "camera_off", S().conf_toolbar_camera(),
                           [](QRectF) { relayToMain("camera_click"); }, arrowMenu("conf_camera_menu"),
                           bar.selectCameraArrow()));
  buttons.push_back(button("share", S().conf_toolbar_reshare(), [](QRectF) { relayToMain("conf_re_share"); },
                           arrowMenu("conf_share_menu"), bar.selectShareArrow()));
  if (bar.showRecordBtn()) {
    ConfToolBarButton record =
        button(bar.recordState() ? "record_on" : "record_off",
               bar.recordTitle().value_or(S().conf_toolbar_record()),
               [this](QRectF) { engine::detach(_desktopBarState->handRecordClick()); }, nullptr, false,
               bar.recordEnable());
    // The disabled picture is replaced while recording alone; a button that is disabled without a
    // recording keeps the default.
    if (bar.recordState()) record.disableImage = kToolbar + "videoconf_toolbar_record_on_disable.svg";
    // The loop below recognises the record button by this handler and gives it the beta badge.
    // Another button with an onEnter would get the badge as well.
    record.onEnter = [](QRectF rect) {
      DesktopChannelManager::instance().showToolTip(S().conf_toolbar_record_tips(), rect);
    };
    record.onExit = [] { DesktopChannelManager::instance().hideToolTip(); };
    buttons.push_back(std::move(record));
  }
  buttons.push_back(button("chat", S().conf_toolbar_chat(),
                           [routed](QRectF) { routed(ConfDeskTopBarButton::chat, "chat"); }));
  buttons.push_back(button(
      "member", S().conf_toolbar_members() + "(" + std::to_string(bar.memberNum()) + ")",
      [](QRectF) {
        relayToMain("member_click");
        DesktopChannelManager::instance().activeCurrentApp();
      },
      arrowMenu("conf_manage_menu"), bar.selectMemberArrow()));
  // Has to stay directly after the member button, as it changes the last one added. With 100
  // members or more the English label is the long case, so it gets a smaller font.
  if (englishInterface() && bar.memberNum() > 99) buttons.back().fontSize = 9;
  if (bar.showSummaryBtn())
    buttons.push_back(button("summary", S().conf_toolbar_summary(), [routed](QRectF) {
      routed(ConfDeskTopBarButton::summary, "summary");
      ZelkMeetingCommonReport::reportMeetingSummary(1);
    }));
  if (bar.showNoteBtn())
    buttons.push_back(button("note", S().conf_toolbar_note(), [routed](QRectF) {
      routed(ConfDeskTopBarButton::note, "note");
      ZelkMeetingCommonReport::reportAINote(1);
    }));
  ConfToolBarButton annotate = button(
      "annotation", S().conf_control_bar_annotation_tips(),
      [](QRectF) { relayToMain("conf_start_annotation"); }, arrowMenu("conf_annotate_menu"),
      bar.selecAnnotateArrow(), bar.annotateEnable());
  // button() has filled in videoconf_toolbar_ paths; this button's pictures carry the
  // videoconf_desktopbar_ prefix, so the three are overwritten.
  annotate.normalImage = kToolbar + "videoconf_desktopbar_annotation_n.svg";
  annotate.hoverImage = kToolbar + "videoconf_desktopbar_annotation_h.svg";
  annotate.pressedImage = kToolbar + "videoconf_desktopbar_annotation_d.svg";
  buttons.push_back(std::move(annotate));
  ConfToolBarButton more = button("more", S().conf_toolbar_more(), [this](QRectF rect) {
    engine::detach(menus::showMoreMenu(*_desktopBarState, rect));
  });
  // The selected look needs its own normal picture; hover and pressed stay as they are.
  if (bar.selectMore()) more.normalImage = kToolbar + "videoconf_toolbar_more_s.svg";
  more.selected = bar.selectMore();
  buttons.push_back(std::move(more));

  for (const ConfToolBarButton& b : buttons) {
    QWidget* view = b.createState(body);
    view->setFixedSize(_ConfToolBarButtonState::kWidth, _ConfToolBarButtonState::kHeight);
    row->addWidget(view);
    // The marks over the buttons: the speaking animation, the beta badge, the unread dot.
    if (b.label == QString::fromStdString(S().conf_toolbar_microphone()) &&
        bar.micState() == MicState::speaking && !bar.showMicError()) {
      // The microphone is recognised by its label, so the text here and the one given to button()
      // must stay the same string. The animation is a child of the button and goes with it at the
      // next rebuild.
      QWidget* speaking =
          TextureLottie{kToolbar + "videoconf_toolbar_mic_animation.json", 26, 26}.createState(view);
      speaking->setGeometry(20, 5, 26, 26);
    } else if (b.onEnter) {
      image(view, kToolbar + "videoconf_toolbar_beta.svg", 22, 9)->move(22, 0);
    } else if (b.label == QString::fromStdString(S().conf_toolbar_chat()) && bar.showChatRedDot()) {
      // Puts the right edge of the 6 wide dot 13 from the button's right edge: on a button 60 wide
      // it would start at 41.
      image(view, kToolbar + "videoconf_toolbar_chat_new_msg.svg", 6, 6)->move(view->width() - 13 - 6, 4);
    }
  }
  row->addSpacing(8);
  HoverImageButton stop;
  stop.normalImage = kToolbar + "videoconf_desktopbar_stopshare_n.svg";
  stop.hoverImage = kToolbar + "videoconf_desktopbar_stopshare_h.svg";
  stop.downImage = kToolbar + "videoconf_desktopbar_stopshare_d.svg";
  stop.text = QString::fromStdString(S().conf_desktopbar_stop_share());
  stop.textStyle = baseTextStyle(13, 500, Qt::white);
  stop.size = QSizeF(71, 32);
  stop.onTap = [] {
    MeetingLog::info(kTag, MeetingContext::ui, "[onTap] stopShare");
    relayToMain("conf_stop_share");
  };
  QWidget* stopView = stop.createState(body);
  stopView->setFixedSize(71, 32);
  row->addWidget(stopView, 0, Qt::AlignVCenter);
  row->addSpacing(16);
  return body;
}

// Builds the strip for both forms: as the lower part of the expanded bar or as the whole collapsed
// bar. Either way it sets timeLabel_, so just one strip may exist at a time.
QWidget* DeskTopBar::_buildBottomBody(QWidget* parent, bool expanded) {
  DeskTopBarStateChangeNotifier& bar = *_desktopBarState;
  auto* strip = new BarBox(parent);
  QColor fill = QColor::fromRgba(0xFF292A2B);
  // 204 of 255 makes the fill 80 percent opaque; the translucent window lets the screen show
  // through it.
  fill.setAlpha(204);
  strip->colors = {fill};
  strip->bottomRadius = 4;
  // Below the buttons the upper corners are square so that the strip joins them; alone it is
  // rounded all round.
  strip->topRadius = expanded ? 0 : 4;
  strip->setFixedHeight(26);
  strip->setCursor(Qt::OpenHandCursor);
  // The same strip reports differently by form: entering it ends the hold when expanded and keeps
  // it when collapsed.
  strip->onEnter = [this, expanded] {
    if (expanded) {
      forms_->statusStripEntered();
    } else {
      forms_->collapsedBarEntered();
    }
  };
  strip->onPress = [this] { startDrag(); };
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // This stretch and the one at the end share the spare width, which keeps the marks in the middle
  // when the buttons above are wider.
  row->addStretch();
  row->addSpacing(5);
  const NetworkLook net = networkLook(bar.networkQuality());
  HoverTipImage network;
  network.normalImage = QStringLiteral("images/meeting/basic/%1.svg").arg(net.name);
  network.hoverImage = QStringLiteral("images/meeting/basic/%1_h.svg").arg(net.name);
  network.tips = QString::fromStdString(net.tip);
  network.width = network.height = 14;
  network.onTap = [this](QRectF rect) {
    engine::detach(menus::showNetworkStatusFloatPage(*_desktopBarState, rect));
  };
  QWidget* netView = network.createState(strip);
  netView->setFixedSize(14, 14);
  // Without its own cursor the icon would take over the strip's open hand, which stands for
  // dragging.
  netView->setCursor(Qt::ArrowCursor);
  row->addWidget(netView);
  row->addSpacing(5);
  const std::string time = bar.confTime().value_or("00:00");
  timeLabel_ = textLabel(strip, QString::fromStdString(time), 12, 300, QColor::fromRgba(0xFFE9EDF4));
  timeLabel_->setObjectName(QStringLiteral("DeskTopBarTime"));
  // A fixed width keeps the row from shifting as the digits change: 36 for "59:59", 55 for
  // "1:00:00". The colon test must match the one in shapeOf, as _onBarChanged sets the text and
  // not the width.
  timeLabel_->setFixedWidth(std::count(time.begin(), time.end(), ':') >= 2 ? 55 : 36);
  row->addWidget(timeLabel_);
  row->addSpacing(3);
  row->addWidget(divider(strip));
  row->addSpacing(7);
  if (!bar.sharePause()) {
    row->addWidget(image(strip, "images/meeting/titlebar/videoconf_sharing.svg", 16, 16));
  } else {
    row->addWidget(image(strip, kToolbar + "videoconf_toolbar_share_n.svg", 18, 18));
    row->addWidget(textLabel(strip, QString::fromStdString(S().conf_share_paused()), 12, 300,
                             QColor::fromRgba(0xFFFAAE57)));
  }
  if (bar.micState() == MicState::off) {
    // Each optional mark brings its own divider and spacing, so a mark that is absent leaves no
    // gap behind.
    row->addSpacing(6);
    row->addWidget(divider(strip));
    row->addSpacing(6);
    row->addWidget(image(strip, "images/meeting/basic/conf_member_mic_off_red.svg", 14, 14));
  }
  if (bar.recordState()) {
    row->addSpacing(6);
    row->addWidget(divider(strip));
    row->addSpacing(6);
    row->addWidget(image(strip, kToolbar + "videoconf_toolbar_record_on_n.svg", 16, 16));
  }
  row->addSpacing(4);
  const ConfTemplateTimer& t = bar.templateTimer();
  const TimerLook look = timerLook(t);
  const QString folder = QStringLiteral("images/meeting/titlebar/meetingTemplate/");
  DeskTopBarMtTimer timer;
  timer.showDigits = t.flagShown;
  timer.isDefault = t.idle;
  timer.flag = t.flag;
  // Either the digits or the title is shown, and the tooltip repeats the title, so it is empty
  // while the digits run.
  timer.title = t.flagShown ? QString() : QString::fromStdString(S().meeting_custom_timer());
  timer.tooltip = timer.title;
  timer.iconPath = folder + look.icon + ".svg";
  timer.normalBackground = folder + look.background + "_n.png";
  timer.hoverBackground = folder + look.background + "_d.png";
  timer.onTap = [this](QRectF rect) {
    // Read at the tap, not when the strip was built: an unknown flag means there is no timer to
    // show, and the set-up page opens instead of the status page.
    const bool status = _desktopBarState->templateTimer().flag != ConfTimerFlag::unknown;
    engine::detach(menus::showTimerPage(*_desktopBarState, rect, status));
    // Called as soon as the coroutine is started, without waiting for the page to be on the
    // screen.
    forms_->timerPageOpened();
  };
  row->addWidget(timer.createState(bar, strip));
  row->addSpacing(5);
  row->addStretch();
  return strip;
}
