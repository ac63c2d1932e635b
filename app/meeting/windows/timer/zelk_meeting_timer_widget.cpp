/*
 * Builds the meeting timer's panel and keeps it in step with a view model whose kind is chosen
 * once, from the params. The digits and the model share one TimerController; other changes arrive
 * through the model's listener, which runs rebuild() to redraw the overtime mark, the operator
 * line, the start-or-pause button and the red animation. Clicks change no state here: they go to
 * the timer service or, from a float page, to voipMain, and the panel follows once the model
 * changes. When the model reports no timer, onNoTimer() takes the panel away.
 */
#include "app/meeting/windows/timer/zelk_meeting_timer_widget.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/l10n/s.h"
#include "app/meeting/model/report/feature_usage_reports.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/shell/controls/fade_switcher.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/shell/controls/native_lottie.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr QRgb kPanel = 0xFF2B2C30;
constexpr int kControl = 28;

QString q(const std::string& s) { return QString::fromStdString(s); }

// The panel's rounded box under its rows.
class PanelFrame : public QWidget {
 public:
  explicit PanelFrame(QWidget* parent) : QWidget(parent) {
    // Without this the corners outside the rounded path would be filled instead of showing what
    // lies behind.
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 4, 4);
    p.fillPath(path, QColor::fromRgba(kPanel));
  }
};

// The operator row's text, centred and drawn half a pixel lower than its
// box, which the column can only place on whole pixels: the row sits 4.5
// under the timer. Drawn as outlines, since glyphs land on whole pixels.
class OperatorText : public QLabel {
 public:
  explicit OperatorText(QWidget* parent) : QLabel(parent) {}
  static constexpr double kHalfPixel = 0.5;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(font());
    // Centres by hand, because this paint replaces QLabel's own and with it the label's alignment:
    // in a 192 wide box a 100 wide text starts at 46.
    const double left = (width() - metrics.horizontalAdvance(text())) / 2;
    const double baseline = (height() - metrics.height()) / 2 + metrics.ascent() + kHalfPixel;
    QPainterPath outline;
    outline.addText(QPointF(left, baseline), font(), text());
    p.fillPath(outline, palette().color(QPalette::WindowText));
  }
};

// One round of image names serves all the controls: "stop" gives btn_stop_normal.svg, also used
// for hover, and btn_stop_press.svg. The object name is set on the finished view so that it can be
// looked up.
QWidget* control(const char* name, const char* image, const std::string& tip,
                 std::function<void()> act, QWidget* parent) {
  HoverImageButton b;
  const QString base = QStringLiteral("images/meeting/timer/btn_%1_").arg(image);
  b.normalImage = base + "normal.svg";
  b.hoverImage = b.normalImage;
  b.downImage = base + "press.svg";
  b.size = QSizeF(kControl, kControl);
  b.onTap = std::move(act);
  // A copy for the hover callback, which runs long after the reference `tip` has ended.
  const QString tips = q(tip);
  b.onHoverRect = [tips](QRectF rect) {
    DesktopChannelManager::instance().showToolTip(tips.toStdString(), rect);
  };
  b.onExit = [] { DesktopChannelManager::instance().hideToolTip(); };
  QWidget* view = b.createState(parent);
  view->setObjectName(QString::fromUtf8(name));
  return view;
}

}  // namespace

ZelkMeetingTimerWidget::ZelkMeetingTimerWidget(Json params, QWidget* parent)
    : QWidget(parent), timerController_(std::make_shared<TimerController>()) {
  setObjectName(QStringLiteral("ZelkMeetingTimerWidget"));
  setFixedSize(kWidth, kHeight);
  setAttribute(Qt::WA_TranslucentBackground);
  // The key's presence alone decides, whatever its value; params that are no object give the main
  // window's model.
  const bool floatPage = params.is_object() && params.contains("floatPage");
  viewModel_ = floatPage ? std::static_pointer_cast<ZelkMeetingTemplateViewModel>(
                               ZelkMeetingFloatPageViewModel::create(params, timerController_))
                         : ZelkMeetingTemplateViewModel::create(params, timerController_);
  // The model is shared and may outlive the panel, so its callbacks hold a weak reference to
  // alive_ and do nothing once the destructor has reset it.
  std::weak_ptr<bool> alive = alive_;
  viewModel_->noTimerCallback = [this, alive] {
    if (!alive.expired()) onNoTimer();
  };
  viewModel_->addListener([this, alive] {
    if (!alive.expired()) rebuild();
  });
  // A default that the owner may replace, as when a surrounding dialog has to go away with the
  // panel.
  closeRoute = [this] { close(); };

  auto* frame = new PanelFrame(this);
  frame->setGeometry(rect());
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(0, 16, 0, 12);
  column->setSpacing(0);

  auto* timerRow = new QHBoxLayout;
  timerRow->setSpacing(3);
  timerRow->addStretch();
  overtime_ = new QLabel(q(S().meeting_template_timer_overtime_tips()), frame);
  overtime_->setObjectName(QStringLiteral("TimerOvertimeTips"));
  overtime_->setFont(baseTextStyle(14).font);
  overtime_->setStyleSheet(QStringLiteral("color: #FFBA26;"));
  timerRow->addWidget(overtime_, 0, Qt::AlignBottom);
  timerRow->addWidget(new ZelkTimerWidget(timerController_, frame), 0, Qt::AlignBottom);
  timerRow->addStretch();
  column->addLayout(timerRow);
  column->addSpacing(4);

  operator_ = new OperatorText(frame);
  operator_->setObjectName(QStringLiteral("TimerOperator"));
  operator_->setAlignment(Qt::AlignCenter);
  operator_->setFont(baseTextStyle(12).font);
  QPalette ink = operator_->palette();
  ink.setColor(QPalette::WindowText, QColor(0xB4, 0xB5, 0xB8));
  operator_->setPalette(ink);
  // 192 wide, which leaves 12 on either side; rebuild() cuts the operator line to this width.
  operator_->setFixedWidth(kWidth - 24);
  column->addWidget(operator_, 0, Qt::AlignHCenter);
  column->addSpacing(14);

  auto* controls = new QHBoxLayout;
  controls->setSpacing(16);
  controls->addStretch();
  controls->addWidget(control(
      "TimerStopButton", "stop", S().meeting_timer_stop_tips(), [this] { stopAction(); }, frame));
  // Starts empty; the first rebuild() puts the start or pause button in.
  toggle_ = new FadeSwitcher(frame);
  toggle_->setFixedSize(kControl, kControl);
  controls->addWidget(toggle_);
  controls->addStretch();
  column->addLayout(controls);
  column->addStretch();

  // Must come after all the widgets exist: until then rebuild() returns at once, as it would
  // otherwise use null labels.
  built_ = true;
  rebuild();
}

// alive_ goes first, so that a callback fired while the model is being disposed no longer reaches
// a panel that is half destroyed.
ZelkMeetingTimerWidget::~ZelkMeetingTimerWidget() {
  alive_.reset();
  viewModel_->noTimerCallback = nullptr;
  viewModel_->dispose();
}

// Asks the model's actual type, so the answer can't drift from the choice made in the constructor.
bool ZelkMeetingTimerWidget::isFloatPage() const {
  return dynamic_cast<ZelkMeetingFloatPageViewModel*>(viewModel_.get()) != nullptr;
}

// "abcdef" stays whole, while "abcdefg", at 7, becomes "abcdef...".
QString ZelkMeetingTimerWidget::shortName(const std::string& name) {
  const QString text = q(name);
  return text.size() >= 7 ? text.left(6) + QStringLiteral("...") : text;
}

QString ZelkMeetingTimerWidget::operatorText() const {
  const std::string name = shortName(viewModel_->opUserName).toStdString();
  return q(viewModel_->running ? S().meeting_template_timer_start_op_tips(name)
                               : S().meeting_template_timer_pause_op_tips(name));
}

// Runs on every notice from the model and after a pause or start click, so it has to be cheap and
// repeatable: the button and the animation are replaced only when their state differs from what is
// shown.
void ZelkMeetingTimerWidget::rebuild() {
  if (!built_) return;
  const ZelkMeetingTemplateViewModel& model = *viewModel_;
  overtime_->setVisible(model.timerState == TimerState::Overtime);
  const QString text = operatorText();
  // A second cut, by pixels: even a shortened name can overflow the row in a language with longer
  // wording. The tooltip below keeps the full name.
  operator_->setText(operator_->fontMetrics().elidedText(text, Qt::ElideRight, operator_->width()));
  operator_->setToolTip(q(model.running
                              ? S().meeting_template_timer_start_op_tips(model.opUserName)
                              : S().meeting_template_timer_pause_op_tips(model.opUserName)));
  // The missing child counts too, because lastRunning_ starts as false and a timer that is paused
  // at first would otherwise get no button.
  if (!toggle_->child() || model.running != lastRunning_) {
    lastRunning_ = model.running;
    toggle_->setChild(model.running
                          ? control(
                                "TimerPauseButton", "pause", S().meeting_timer_pause_tips(),
                                [this] { pauseAction(); }, nullptr)
                          : control(
                                "TimerStartButton", "start", S().meeting_timer_start_tips(),
                                [this] { startAction(); }, nullptr));
  }
  // The animation exists only while the model says red. Its width is read at creation, so a later
  // resize of the window doesn't reach it.
  const bool red = model.animation == AnimationType::Red;
  if (red && !animation_) {
    // As wide as the window the panel shows in, behind the panel.
    animation_ =
        TextureLottie{kRedAnimation, static_cast<double>(window()->width()), 150}.createState(this);
    animation_->setObjectName(QStringLiteral("TimerRedAnimation"));
    animation_->move(0, 0);
    animation_->lower();
    // Needed because a child created after its parent is on screen stays hidden until shown.
    animation_->show();
  } else if (!red && animation_) {
    delete animation_;
    // Cleared so that the next red spell creates a new animation and doesn't touch the deleted
    // one.
    animation_ = nullptr;
  }
  update();
}

// A float page hands the request to voipMain and files no report here. In the main window the
// report goes out even when no service is found; the operation itself is detached, so nothing here
// waits for its result.
void ZelkMeetingTimerWidget::stopAction() {
  if (isFloatPage()) {
    ConfEngineStateUtil::instance().voipMain->timerStatusPageAction(
        Json{{"action", "stopTimer"}, {"timer_id", ""}});
    return;
  }
  MeetingTimerReport::reportStopTimer();
  if (auto service = ZelkMeetingModuleCenter::shared().read<ZelkMeetingTimerService>())
    engine::detach(service->opConfTimer(TimerAction::cancel));
}

void ZelkMeetingTimerWidget::pauseAction() {
  if (isFloatPage()) {
    ConfEngineStateUtil::instance().voipMain->timerStatusPageAction(
        Json{{"action", "pauseTimer"}, {"timer_id", ""}});
  } else {
    MeetingTimerReport::reportPauseTimer();
    if (auto service = ZelkMeetingModuleCenter::shared().read<ZelkMeetingTimerService>())
      engine::detach(service->opConfTimer(TimerAction::pause));
  }
  // Draws the model as it stands now; if the pause has not reached it yet, the pause button stays
  // until the listener fires.
  rebuild();
}

void ZelkMeetingTimerWidget::startAction() {
  if (isFloatPage()) {
    ConfEngineStateUtil::instance().voipMain->timerStatusPageAction(
        Json{{"action", "startTimer"}, {"timer_id", ""}});
  } else {
    MeetingTimerReport::reportStartTimer();
    // The start button maps to resume: it takes up the timer the model shows as not running.
    if (auto service = ZelkMeetingModuleCenter::shared().read<ZelkMeetingTimerService>())
      engine::detach(service->opConfTimer(TimerAction::resume));
  }
  rebuild();
}

void ZelkMeetingTimerWidget::onNoTimer() {
  if (isFloatPage()) {
    // The lambda captures nothing on purpose: it is a temporary, and a capture read after the
    // co_await would belong to a closure already destroyed.
    engine::detach([]() -> QCoro::Task<> {
      co_await DesktopChannelManager::instance().closeGlobalFloatPage();
    }());
    return;
  }
  // Repeated notices within the delay would otherwise queue several closes.
  if (closing_) return;
  closing_ = true;
  std::weak_ptr<bool> alive = alive_;
  engine::Scheduler::current().singleShot(kCloseDelayMs, [this, alive] {
    // The alive check has to stand first, since isVisible() on a destroyed panel would read freed
    // memory. A panel hidden in the meantime is left alone.
    if (alive.expired() || !isVisible()) return;
    if (closeRoute) closeRoute();
  });
}
