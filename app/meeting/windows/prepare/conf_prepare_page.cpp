/*
 * Lays out and runs the window a user sees before a meeting, where one page serves three modes:
 * starting a meeting, joining a known one, or typing a code. Taps go to the state object or to the
 * host as messages; the buttons do not flip their own pictures. Host changes come back over the
 * event bus into the state, whose listener calls rebuild(), and that copies the state into the
 * widgets and ends with place(). Work that waits on the host runs as detached coroutines, which
 * check that the page still exists after the wait. Howling detection runs beside this and shares
 * HowlingState with the toasts.
 */
#include "app/meeting/windows/prepare/conf_prepare_page.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QTimer>
#include <QValidator>
#include <optional>
#include <utility>

#include "app/l10n/s.h"
#include "app/meeting/extras/custom_length_limiting_text_input_formatter.h"
#include "app/meeting/extras/howling_suppressing/howling_state.h"
#include "app/meeting/extras/howling_suppressing/howling_suppressing_manager.h"
#include "app/meeting/extras/howling_suppressing/howling_toast_page.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/meeting/windows/prepare/conf_prepare_channel.h"
#include "app/meeting/windows/prepare/conf_prepare_state_change_notifier.h"
#include "app/services/api2_front_impl.h"
#include "app/services/local_report.h"
#include "app/services/log_util.h"
#include "app/services/toast_util.h"
#include "app/shell/controls/control_theme.h"
#include "app/shell/controls/custom_slider.h"
#include "app/shell/controls/render_value_indicator.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/press_watcher.h"
#include "app/shell/controls/widget_utils.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "app/shell/device_change_event_util.h"
#include "app/shell/device_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kTag = "[MeetingPrepare]";
const QString kImages = QStringLiteral("images/meeting/prepare/");
constexpr int kMaxNameLength = 30;
// Characters an edit of the meeting code keeps, spaces included.
constexpr int kMaxCodeEdit = 11;
constexpr int kTopBarHeight = 28;
// The top bar: 7, then 14 by 16 and 10 of space before the divider.
constexpr int kDividerLeft = 7 + 14 + 10;

// The window's base text style: its own family at the size, weight and
// colour of each text.
TextStyle pageStyle(double size, int weight, QColor color) {
  TextStyle style = baseTextStyle(size, weight, color);
  style.font.setFamily(QStringLiteral("PingFang SC"));
  return style;
}

// Takes the strings found for the view and falls back to the current ones, so callers get usable
// texts even when maybeOf() finds none.
S texts(const QWidget* view) {
  if (auto s = S::maybeOf(view)) return *s;
  return S::current();
}

void tip(const std::string& text, const QWidget* view) {
  DesktopChannelManager::instance().showToolTip(text, WidgetUtils::getWidgetRect(view));
}

// Centred text of at most two lines, the second cut with an ellipsis; the
// given tooltip while hovered.
class TwoLineText : public QWidget {
 public:
  TwoLineText(TextStyle style, QWidget* parent) : QWidget(parent), style_(std::move(style)) {
    setAttribute(Qt::WA_Hover);
  }
  // The height is worked out from the present width, so the fixed width must be set before the
  // first call, and a later width change needs another set(). Empty text keeps a 21-pixel line. As
  // the height may change between one and two lines, widgets placed below must be moved
  // afterwards; rebuild() does so through place().
  void set(QString text, QString tooltip) {
    text_ = std::move(text);
    tooltip_ = std::move(tooltip);
    setFixedHeight(text_.isEmpty() ? 21 : heightFor(width()));
    update();
  }
  const QString& text() const { return text_; }
  std::function<void()> onEnter;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(style_.font);
    p.setPen(style_.color);
    const QStringList lines = layoutLines(width());
    // The same line height as in heightFor(), so that the painted lines fill the height set()
    // reserved.
    const qreal lineHeight = QFontMetricsF(style_.font).height();
    for (int i = 0; i < lines.size(); ++i) {
      p.drawText(QRectF(0, i * lineHeight, width(), lineHeight), Qt::AlignCenter, lines[i]);
    }
  }
  void enterEvent(QEnterEvent*) override {
    if (!tooltip_.isEmpty()) tip(tooltip_.toStdString(), this);
    if (onEnter) onEnter();
  }
  void leaveEvent(QEvent*) override { DesktopChannelManager::instance().hideToolTip(); }

 private:
  // Lets QTextLayout break the text at the given width and stops after two lines. Painting and
  // height both use it, so they agree on the number of lines.
  QStringList layoutLines(int width) const {
    QStringList out;
    QTextLayout layout(text_, style_.font);
    layout.beginLayout();
    while (out.size() < 2) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width);
      const QString part = text_.mid(line.textStart(), line.textLength());
      // Text left over after the second line means that line must be elided, and it is elided from
      // the whole remainder, not from the part that fitted. With 90 characters, 40 on the first
      // line and 35 on the second, 75 is less than 90, so everything from character 40 on is cut
      // to the width with an ellipsis.
      if (out.size() == 1 && line.textStart() + line.textLength() < text_.size()) {
        out << QFontMetricsF(style_.font).elidedText(text_.mid(line.textStart()), Qt::ElideRight,
                                                      width);
      } else {
        out << part.trimmed();
      }
    }
    layout.endLayout();
    return out;
  }
  int heightFor(int width) const {
    // The width is raised to at least 1 for a widget not yet sized, and the result counts at least
    // one line; rounding up below keeps a fractional font height from clipping the last line.
    const int lines = std::max<int>(1, static_cast<int>(layoutLines(std::max(width, 1)).size()));
    return static_cast<int>(std::ceil(QFontMetricsF(style_.font).height() * lines));
  }

  TextStyle style_;
  QString text_;
  QString tooltip_;
};

// Rewrites the input in place instead of refusing it: each edit is regrouped, the caret moved to
// match, and the result accepted. This is how the spaces appear while the user types.
class MeetingCodeValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override {
    // The field checks the text it was given here once more before it takes
    // it; a pasted eleventh digit groups to more than an edit may hold, and
    // that text stays.
    const std::optional<QString> given = std::exchange(given_, std::nullopt);
    if (given && input == *given) return Acceptable;
    const MeetingCodeEdit edit = formatMeetingCodeEdit(input, pos);
    // Pasting 12345678901 gives "123 456 78901", 13 characters. A second pass over that would cut
    // it to 11 and lose the last two digits, so the text is remembered for one call; the exchange
    // above clears it again. It is mutable because validate() is const.
    if (edit.text.size() > kMaxCodeEdit) given_ = edit.text;
    input = edit.text;
    pos = edit.caret;
    return Acceptable;
  }

 private:
  mutable std::optional<QString> given_;
};

// QLineEdit hides the placeholder of a centred field while it has focus; these fields are
// centred and take focus when the page opens, and their hint stays until something is typed.
class HintedLineEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QLineEdit::paintEvent(event);
    // Without focus, or with text in the field, the base class has drawn what is needed; painting
    // here too would draw the hint twice or over the text.
    if (!hasFocus() || !text().isEmpty() || placeholderText().isEmpty()) return;
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, this)
                               .marginsRemoved(textMargins());
    // The same 2-px inset and vertical centring QLineEdit gives its text.
    const QFontMetrics metrics = fontMetrics();
    const int lineHeight =
        std::max(metrics.boundingRect(placeholderText()).height(), metrics.height());
    const QRect line(contents.x() + 2, contents.y() + (contents.height() - lineHeight + 1) / 2,
                     contents.width() - 4, lineHeight);
    QPainter painter(this);
    painter.setClipRect(contents);
    painter.setPen(palette().placeholderText().color());
    painter.drawText(line, Qt::AlignCenter,
                     metrics.elidedText(placeholderText(), Qt::ElideRight, line.width()));
  }
};

// The field belongs to its parent. The hint colour is set through the palette, which is also where
// HintedLineEdit reads it for its own drawing.
QLineEdit* makeField(const QString& hint, QWidget* parent) {
  auto* field = new HintedLineEdit(parent);
  field->setPlaceholderText(hint);
  field->setAlignment(Qt::AlignCenter);
  field->setFrame(false);
  QFont font = pageStyle(20, 500, Qt::white).font;
  field->setFont(font);
  field->setStyleSheet(QStringLiteral(
      "QLineEdit{background:transparent;color:#FFFFFF;border:none;"
      "border-bottom:1px solid #3A3C42;padding-bottom:6px}"));
  QPalette palette = field->palette();
  palette.setColor(QPalette::PlaceholderText, QColor(0xFF6B6E75));
  field->setPalette(palette);
  field->setFixedHeight(40);
  return field;
}

// Builds a button from three pictures that share a name: the plain one, "_h" for hover and "_d"
// for pressed, so a new button needs all three files. Leaving it hides the tooltip that restyle()
// may have given it.
QWidget* imageButton(const QString& name, QSizeF size, std::function<void()> onTap,
                     QWidget* parent) {
  HoverImageButton b;
  b.normalImage = kImages + name + QStringLiteral(".svg");
  b.hoverImage = kImages + name + QStringLiteral("_h.svg");
  b.downImage = kImages + name + QStringLiteral("_d.svg");
  b.size = size;
  b.onTap = std::move(onTap);
  b.onExit = [] { DesktopChannelManager::instance().hideToolTip(); };
  auto* state = b.createState(parent);
  state->setFixedSize(size.toSize());
  return state;
}

// Changes pictures and tooltip of a live button. It starts from a copy of the button's current
// configuration, so tap handler, size and text survive. The cast holds just for widgets made by
// imageButton(). An empty tooltip makes hovering show nothing.
void restyle(QWidget* button, const QString& name, std::string tooltip) {
  auto* state = static_cast<_HoverImageButtonState*>(button);
  HoverImageButton b = state->widget();
  b.normalImage = kImages + name + QStringLiteral(".svg");
  b.hoverImage = kImages + name + QStringLiteral("_h.svg");
  b.downImage = kImages + name + QStringLiteral("_d.svg");
  b.onHoverRect = [tooltip](QRectF rect) {
    if (!tooltip.empty()) DesktopChannelManager::instance().showToolTip(tooltip, rect);
  };
  state->rebuild(b);
}

}  // namespace

namespace {

QString groupDigits(const QString& digits) {
  QString grouped;
  for (int i = 0; i < digits.size(); ++i) {
    // The space goes in before the fourth and seventh digit, not after the third and sixth, so
    // "123" stays without a trailing space and "1234" becomes "123 4".
    if (i == 3 || i == 6) grouped += QLatin1Char(' ');
    grouped += digits[i];
  }
  return grouped;
}

// QChar::isDigit() would also take digits of other scripts; the code keeps to 0 to 9.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

// Turns an edited text into grouped digits and finds the caret again by counting the digits before
// it, since spaces come and go. Removing just the space from "123 456" leaves "123456" with the
// caret at 3; the result is "123 456" again, caret still at 3, so the next backspace takes the 3.
MeetingCodeEdit formatMeetingCodeEdit(const QString& edited, int caret) {
  // The cut comes before the digits are picked, so spaces count towards the 11. Typing a 2 after
  // the first digit of "123 456 789" gives 12 characters; the last 9 falls off and "122 345 678"
  // remains.
  const QString cut = edited.left(kMaxCodeEdit);
  QString digits;
  int digitsBeforeCaret = 0;
  for (int i = 0; i < cut.size(); ++i) {
    if (!isAsciiDigit(cut[i])) continue;
    digits += cut[i];
    if (i < caret) ++digitsBeforeCaret;
  }
  const QString grouped = groupDigits(digits.left(12));
  const int n = digitsBeforeCaret;
  // Adds the spaces that stand before the caret: 3 digits give position 3, in front of the space,
  // 4 give 5, and 7 give 9.
  const int at = n <= 3 ? n : n <= 6 ? n + 1 : n + 2;
  return {grouped, std::min<int>(at, static_cast<int>(grouped.size()))};
}

ConfPreparePage::ConfPreparePage(std::optional<std::string> meetingInfo, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("ConfPreparePage"));
  setAttribute(Qt::WA_TranslucentBackground);
  // The channel turns host events into bus events and the subscription below hands them to the
  // state. Both are set up before the state exists, hence the null check in the callback.
  channel_ = std::make_unique<ConfPrepareChannel>(Api2FrontImpl::getEventBus());
  channel_->registerNativeEvent();
  subscription_ = Api2FrontImpl::getEventBus().on<ConfPrepareChangeEvent>(
      [this](const ConfPrepareChangeEvent& event) {
        if (state_) state_->syncNativeData(event.map);
      });
  state_ = ConfPrepareStateChangeNotifier::create();
  if (meetingInfo && !meetingInfo->empty()) {
    // Only text that is no JSON is the window's to drop; what the state does
    // with the data is its own.
    Json map;
    try {
      map = bounded_json::parseOrThrow<Json>(*meetingInfo);
    } catch (const std::exception& e) {
      LogUtil::error(kTag, std::string("_processMeetingInfo error: ") + e.what());
    }
    // A failed parse leaves map null, so it is skipped here together with valid JSON that is no
    // object. The state listener is not attached yet, so this data cannot set off a rebuild()
    // before the widgets are there.
    if (map.is_object()) {
      LogUtil::info(kTag, "syncNativeData");
      state_->syncNativeData(map);
    }
  }
  // The slider shows the computer's volume even before the host sends a state.
  engine::detach(state_->getSpeakerVolume());
  const S s = texts(this);

  encrypt_ = new QWidget(this);
  encrypt_->setFixedSize(16, 16);
  encrypt_->setAttribute(Qt::WA_Hover);
  // The mark is a plain widget without hover handling of its own; eventFilter() shows and hides
  // its tooltip.
  encrypt_->installEventFilter(this);
  settings_ = imageButton(QStringLiteral("conf_prepare_setting"), QSizeF(20, 20), [this] {
    ConfEngineVideoSetting::openSettingWithTab(EConfSettingTab::audio, state_->conference.toJson());
    ZelkMeetingCommonReport::reportPrepareSetting(state_->conference.cid);
  }, this);
  // imageButton() sets no tooltip, so the button is styled once more with the same pictures to get
  // one.
  restyle(settings_, QStringLiteral("conf_prepare_setting"), s.live_setting());

  nameField_ = makeField(QString::fromStdString(s.start_conf_hint()), this);
  nameField_->setFixedWidth(440);
  CustomLengthLimitingTextInputFormatter(kMaxNameLength).attach(*nameField_);
  codeField_ = makeField(QString::fromStdString(s.conf_prepare_conf_pin()), this);
  codeField_->setFixedWidth(300);
  codeField_->setInputMethodHints(Qt::ImhDigitsOnly);
  codeField_->setValidator(new MeetingCodeValidator(codeField_));
  connect(codeField_, &QLineEdit::textChanged, this, [this] { codeChanged(); });

  invite_ = imageButton(QStringLiteral("conf_prepare_add_member"), QSizeF(200, 20),
                        [this] { state_->selectMember(); }, this);
  {
    auto* state = static_cast<_HoverImageButtonState*>(invite_);
    HoverImageButton b = state->widget();
    b.text = QString::fromStdString(s.start_conf_add_member_hint());
    b.textStyle = pageStyle(14, 400, QColor(0xFF3D7EFF));
    // Room for the icon on the left, the label centred.
    const double textWidth = QFontMetricsF(b.textStyle->font).horizontalAdvance(*b.text);
    // The button is made again to fit its label: a text 120.4 wide gives 121 + 48 = 169. The extra
    // 48 is split over both sides because the label is centred, which leaves about 24 on the left
    // for the icon.
    b.size = QSizeF(std::ceil(textWidth) + 48, 20);
    // The button's own picture is blank in the three states; the visible icon is the child built
    // below.
    b.normalImage = b.hoverImage = b.downImage = kImages + QStringLiteral("conf_prepare_blank.svg");
    state->setFixedSize(b.size.toSize());
    const std::string hint = s.start_conf_add_member_hint();
    b.onHoverRect = [hint](QRectF rect) { DesktopChannelManager::instance().showToolTip(hint, rect); };
    state->rebuild(b);
    QWidget* icon =
        ImageLoader::fromPath(kImages + QStringLiteral("conf_prepare_add_member.svg"), 20, 20)
            .build(state);
    icon->setGeometry(2, 0, 20, 20);
    // Presses on the icon must fall through to the button, or that part of it would not react.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  summary_ = new TwoLineText(pageStyle(13, 400, QColor(0xFFA8ABB3)), this);
  summary_->setFixedWidth(364);
  title_ = new TwoLineText(pageStyle(20, 500, Qt::white), this);
  title_->setFixedWidth(370);
  auto* attendee = new TwoLineText(pageStyle(13, 400, QColor(0xFFA8ABB3)), this);
  attendee->setFixedWidth(364);
  // Set through the local pointer, since the member is used as a plain widget and rebuild() has to
  // cast it back to TwoLineText.
  attendee->onEnter = [this] {
    // A blank line stands in while the attendees are not shown.
    if (!state_->showAttendee()) return;
    LocalReport::uploadLocalReport(ReportData{
        "20003.9.70", Json{{"cid", state_->conference.cid}}, std::string("click")});
  };
  attendeeLine_ = attendee;

  enter_ = imageButton(QStringLiteral("conf_prepare_enter"), QSizeF(144, 40),
                       [this] { enterPressed(); }, this);

  // The index into devices_ is also the button number sent to the host: 0 microphone, 2 camera, 5
  // speaker, and 1, 3 and 6 the arrows beside them. buttonRect(), openMenu() and place() rely on
  // the same numbers, so they must change together.
  devices_[0] = imageButton(QStringLiteral("conf_prepare_mic_off"), QSizeF(26, 26),
                            [this] { clickDevice(0); }, this);
  devices_[2] = imageButton(QStringLiteral("conf_prepare_camera_off"), QSizeF(26, 26),
                            [this] { clickDevice(2); }, this);
  devices_[5] = imageButton(QStringLiteral("conf_prepare_speaker_off"), QSizeF(26, 26),
                            [this] { state_->speakerButtonClick(); }, this);
  for (int arrow : {1, 3, 6}) {
    devices_[arrow] = imageButton(QStringLiteral("conf_prepare_arrow"), QSizeF(16, 28),
                                  [this, arrow] { openMenu(arrow); }, this);
  }
  // The invite button fills slot 4, so buttonRect(4) can answer for it, but it stays out of the
  // device row, which is why the loops over the row skip 4.
  devices_[4] = invite_;
  for (int i : {0, 1, 2, 3, 5, 6}) devices_[i]->setObjectName(QStringLiteral("ConfPrepareButton%1").arg(i));
  enter_->setObjectName(QStringLiteral("ConfPrepareEnter"));

  // The toolkit's slider: a press jumps to the point and a drag follows the
  // pointer, each change asking the host for that volume; it shows the
  // volume the host reports back.
  ControlTheme theme = ControlTheme::of(this);
  theme.sliderTheme.trackHeight = 4;
  theme.sliderTheme.activeTrackColor = QColor(0x3D, 0x7E, 0xFF);
  theme.sliderTheme.inactiveTrackColor = QColor(0x3A, 0x3C, 0x42);
  theme.sliderTheme.thumbColor = QColor(Qt::white);
  theme.sliderTheme.showValueIndicator = ShowValueIndicator::never;
  // The changed theme is installed on a wrapper around the slider, so it reaches that subtree and
  // leaves the page's other controls as they were.
  sliderScope_ = new QWidget(this);
  ControlTheme::install(sliderScope_, theme);
  slider_ = sliderConfig(0).createState(sliderScope_);
  sliderScope_->setFixedSize(kSliderWidth, slider_->sizeHint().height());
  slider_->setGeometry(sliderScope_->rect());
  // eventFilter() tracks the hover, which the press handler below needs to tell a volume drag from
  // a window drag.
  slider_->installEventFilter(this);

  // The three listeners are kept as members because the destructor must hand the same objects back
  // to unregister them; the volume one captures this.
  inputDevice_ = makeListener<void(const std::string&)>([](const std::string& name) {
    ToastUtil::showToast(S::current().voip_conf_microphone_name_tips() + name);
  });
  outputDevice_ = makeListener<void(const std::string&)>([](const std::string& name) {
    ToastUtil::showToast(S::current().voip_conf_speaker_name_tips() + name);
  });
  volume_ = makeListener<void(double, bool)>([this](double volume, bool isMute) {
    // Muted counts as volume 0 for the state, whatever level comes with it: 0.5 while muted is
    // passed on as 0.
    state_->speakerVolumeChange(isMute, isMute ? 0 : volume);
    if (volume > 0.21) howlingToastOnce(false);
  });
  DeviceChangeEventUtil::inputAudioDeviceChangeListener().add(inputDevice_);
  DeviceChangeEventUtil::outputAudioDeviceChangeListener().add(outputDevice_);
  DeviceChangeEventUtil::speakerVolumeListener().add(volume_);

  // The toast panel holds no flag itself. It reads the state's through the first callback and
  // clears it through the second, and rebuild() tells it to refresh.
  howlingToast_ = new HowlingPrepareToastPage(
      [this] { return state_->showHowlingToast; }, [this] { state_->setShowHowlingToast(false); },
      this);
  howlingToast_->move(HowlingPrepareToastPage::kPosition);

  // Every press on the window, a control's too, starts the window's drag;
  // over the volume slider the press is the slider's alone.
  PressWatcher::onPress(this, [this] {
    if (state_->volumeSliderHovered) return;
    engine::detach(DesktopChannelManager::instance().sendMessage("start_drag_window"));
  });

  // Attached only now because rebuild() touches the widgets created above without null checks.
  listenerId_ = state_->addListener([this] { rebuild(); });
  // textChanged has not fired for the still empty field, so the first joinAble is worked out by
  // hand, before the first rebuild() reads it.
  codeChanged();
  if (state_->prepareMode == ZelkPrepareMode::joinConf) engine::detach(state_->queryAttendeesInfo());
  rebuild();
  // Put off to the event loop because isVisible() stays false until the window itself is shown,
  // which cannot happen inside the constructor. The modes show at most one of the two fields, so
  // at most one takes the focus. With the page as context, the call is dropped if the page goes
  // first.
  QTimer::singleShot(0, this, [this] {
    if (nameField_->isVisible()) nameField_->setFocus();
    if (codeField_->isVisible()) codeField_->setFocus();
    engine::detach(DesktopChannelManager::instance().sendMessage(
        "page_ready", Json{{"pageName", "ConfPreparePage"}}));
    if (settings_->width() > 0) {
      LogUtil::info(kTag, "Widget-_settingButtonKey has been rendered. Size: " +
                              std::to_string(settings_->width()) + "x" +
                              std::to_string(settings_->height()));
    } else {
      LogUtil::error(kTag, "Widget-_settingButtonKey has not been rendered yet.");
    }
  });
}

ConfPreparePage::~ConfPreparePage() {
  // Outside callers are cut off first, the bus and then the device listeners, so none of them
  // reaches the state while it is being taken down.
  subscription_.cancel();
  DeviceChangeEventUtil::unregisterInputAudioDeviceChangeListener(inputDevice_);
  DeviceChangeEventUtil::unregisterOutputAudioDeviceChangeListener(outputDevice_);
  DeviceChangeEventUtil::unregisterSpeakerVolumeListener(volume_);
  // The host's listening ends with the window, whoever started it.
  auto manager = HowlingSuppressingManager::instance();
  // One removal for each addListener() made by startHowlingOnce(): a page that saw two conferences
  // has two entries to take back.
  for (; howlingEntries_ > 0; --howlingEntries_) manager->unRegisterDelegate(this);
  manager->stopWaveCast();
  if (state_) {
    // The listener goes before dispose(), so that nothing the state does while closing can call
    // rebuild() on a half-destroyed page.
    state_->removeListener(listenerId_);
    state_->dispose();
  }
}

// Must run before the router is asked for this page. A meetingInfo that is missing or no string
// opens the page without data instead of failing.
void ConfPreparePage::registerPage() {
  DesktopSovikRouter::setPageBuilder("ConfPreparePage", [](const Json& arguments) {
    std::optional<std::string> info;
    if (arguments.is_object() && arguments.contains("meetingInfo") &&
        arguments["meetingInfo"].is_string()) {
      info = arguments["meetingInfo"].get<std::string>();
    }
    return std::unique_ptr<QWidget>(new ConfPreparePage(info));
  });
}

// The rectangle is in the page's coordinates, as the buttons are its direct children; openMenu()
// adds the window's position itself. Numbers outside 0 to 6 and empty slots give nullopt.
std::optional<QRectF> ConfPreparePage::buttonRect(int button) const {
  if (button < 0 || button > 6 || !devices_[button]) return std::nullopt;
  return QRectF(devices_[button]->geometry());
}

QString ConfPreparePage::enterLabel() const {
  const auto& b = static_cast<_HoverImageButtonState*>(enter_)->widget();
  return b.text.value_or(QString());
}

// Reads the flag rebuild() last gave the button, so a change of joinAble counts here once the
// rebuild has run.
bool ConfPreparePage::enterEnabled() const {
  return static_cast<_HoverImageButtonState*>(enter_)->widget().enable;
}

void ConfPreparePage::codeChanged() {
  // In the other modes joinAble is left untouched, since rebuild() does not look at it there.
  if (state_->prepareMode != ZelkPrepareMode::inputCode) return;
  const std::string code = compactMeetingCode(codeField_->text().toStdString());
  // Joining needs exactly 9 characters once the field's text has been compacted; 8 or 10 switch
  // the button off.
  state_->changeJoinAble(QString::fromStdString(code).size() == 9);
}

// Asks the host to toggle the microphone or camera and leaves the state alone; the picture changes
// when the state does. What is reported is the value the click aims for: with the microphone off,
// switchingOn is true and 1 is reported.
void ConfPreparePage::clickDevice(int button) {
  const bool mic = button == 0;
  const bool switchingOn = mic ? !state_->micState : !state_->cameraState;
  if (mic)
    ZelkMeetingCommonReport::reportMicControlInfo(0, switchingOn ? 1 : 0);
  else
    ZelkMeetingCommonReport::reportCameraControlInfo(0, switchingOn ? 1 : 0);
  sendButtonClick(button);
  // Switching on is the moment a microphone muted for howling may need its explanation.
  if (mic && switchingOn) howlingToastOnce(true);
}

void ConfPreparePage::sendButtonClick(int button) {
  Json params = {{"button", button}};
  // The rect is left out, not sent as zeros, when the button has no place or no size.
  if (const auto rect = buttonRect(button); rect && !rect->isNull()) {
    params["rect"] = {{"left", rect->left()}, {"top", rect->top()},
                      {"width", rect->width()}, {"height", rect->height()}};
  }
  engine::detach(DesktopChannelManager::instance().sendMessage("conf_button_click", params));
}

void ConfPreparePage::openMenu(int button) {
  const auto rect = buttonRect(button);
  if (!rect) return;
  const QPointer<ConfPreparePage> self(this);
  // The lambda captures nothing and takes its data as parameters, because parameters are copied
  // into the coroutine's frame. Captures would live in the lambda object, which is gone when
  // openMenu() returns while the coroutine still waits.
  auto open = [](QPointer<ConfPreparePage> self, int button, QRectF arrow) -> QCoro::Task<void> {
    const QRectF frame = co_await DesktopChannelManager::instance().getViewFrameOnScreen();
    // The page may have been closed during the wait; self is then null and state_ must not be
    // touched.
    if (!self) co_return;
    // The menu hangs from the middle of the arrow's top edge in screen coordinates: a window at
    // 100, 200 and an arrow at 40, 300, 16 wide, give 148, 500.
    const double x = frame.left() + arrow.left() + arrow.width() / 2;
    const double y = frame.top() + arrow.top();
    Json param = {{"originX", x}, {"originY", y}, {"params", self->state_->conference.toJson()}};
    // The camera menu is the default and serves button 3; the two sound menus also say which half
    // they are for.
    std::string page = "conf_camera_menu";
    if (button == 1) {
      page = "conf_audio_menu";
      param["mic"] = true;
      param["speaker"] = false;
    } else if (button == 6) {
      page = "conf_speaker_menu";
      param["mic"] = false;
      param["speaker"] = true;
    }
    FloatPageOptions options;
    options.show = false;
    co_await DesktopChannelManager::instance().showGlobalFloatPage(page, param,
                                                                   QRectF(x, y, 200, 1), options);
  };
  engine::detach(open(self, button, *rect));
}

void ConfPreparePage::enterPressed() {
  // Uses the button's current flag, so a press does nothing while the code is incomplete.
  if (!enterEnabled()) return;
  // A meeting that already has a name starts under it, whatever the field holds.
  if (const auto& name = state_->conference.confName; name && !name->empty()) {
    CustomLengthLimitingTextInputFormatter::setText(*nameField_, QString::fromStdString(*name));
  }
  // Both fields are passed along whatever the mode, including the hidden one.
  engine::detach(state_->startConf(nameField_->text().toStdString(),
                                   codeField_->text().toStdString()));
}

// Runs on each state notification, so it must bear being repeated: most parts simply set the
// current values again, while the parts with side effects, such as the icon, the name and the
// slider, are guarded by a comparison.
void ConfPreparePage::rebuild() {
  const S s = texts(this);
  auto& st = *state_;
  const auto mode = st.prepareMode;
  const QString encryptImage =
      kImages + (st.conference.encrypt ? QStringLiteral("conf_prepare_enhanced_encrypt.svg")
                                       : QStringLiteral("conf_prepare_standard_encrypt.svg"));
  if (encryptImage != encryptImage_) {
    encryptImage_ = encryptImage;
    delete encryptIcon_;
    encryptIcon_ = ImageLoader::fromPath(encryptImage, 16, 16).build(encrypt_);
    encryptIcon_->setGeometry(0, 0, 16, 16);
    encryptIcon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A child created after its parent was shown stays hidden until it is shown itself. The path
    // comparison above keeps the icon from being loaded anew on each rebuild.
    encryptIcon_->show();
  }

  const bool start = mode == ZelkPrepareMode::startConf;
  const bool join = mode == ZelkPrepareMode::joinConf;
  const bool code = mode == ZelkPrepareMode::inputCode;
  // The meeting's name is filled in only on the rebuild that enters this mode; later ones would
  // overwrite what the user is typing. A name that arrives afterwards is therefore not shown here,
  // but enterPressed() still uses it.
  if (start && builtMode_ != static_cast<int>(*mode) && st.conference.confName &&
      !st.conference.confName->empty()) {
    CustomLengthLimitingTextInputFormatter::setText(*nameField_,
                                                    QString::fromStdString(*st.conference.confName));
    nameField_->setCursorPosition(static_cast<int>(nameField_->text().size()));
  }
  // Without a mode nothing is recorded, and the lines below hide the fields and the enter button
  // alike.
  builtMode_ = mode ? std::optional<int>(static_cast<int>(*mode)) : std::nullopt;
  nameField_->setVisible(start);
  invite_->setVisible(start);
  summary_->setVisible(start);
  title_->setVisible(join);
  attendeeLine_->setVisible(join);
  codeField_->setVisible(code);
  enter_->setVisible(mode.has_value());

  const QString members = QString::fromStdString(st.memberListText.value_or(""));
  // The full list is the tooltip too, as the line itself shows at most two rows of it.
  static_cast<TwoLineText*>(summary_)->set(members, members);
  const std::string confName = st.conference.confName.value_or("");
  static_cast<TwoLineText*>(title_)->set(
      QString::fromStdString(confName.empty() ? s.conf_without_subject() : confName), QString());
  QString line;
  if (st.showAttendee()) {
    // The count and names appear only when both are there: names with a count of 0, or a count
    // without names, give the text for an empty meeting.
    const std::string names = st.attendeesText.value_or("");
    line = QString::fromStdString(!names.empty() && st.attendeesNum != 0
                                      ? s.attendee_in_meeting_num(st.attendeesNum) + names
                                      : s.no_members_in_the_meeting());
  }
  static_cast<TwoLineText*>(attendeeLine_)
      ->set(line, st.showAttendee() ? QString::fromStdString(st.attendeesText.value_or(""))
                                    : QString());

  {
    auto* state = static_cast<_HoverImageButtonState*>(enter_);
    HoverImageButton b = state->widget();
    b.text = QString::fromStdString(start ? s.conf_prepare_start_conf() : s.join_conf_btn());
    b.textStyle = pageStyle(14, 500, Qt::white);
    // joinAble matters in code mode alone; when starting or joining a known meeting the button is
    // enabled even if joinAble is false.
    b.enable = st.joinAble || !code;
    b.disableImage = kImages + QStringLiteral("conf_prepare_enter_dis.svg");
    b.isLoading = st.isLoading();
    b.loadingBackgroundImage = kImages + QStringLiteral("conf_prepare_enter.svg");
    state->rebuild(b);
  }
  // The picture shows the present state while the tooltip names what a click would do, so the two
  // are chosen from opposite sides.
  restyle(devices_[0], st.micState ? QStringLiteral("conf_prepare_mic_on")
                                   : QStringLiteral("conf_prepare_mic_off"),
          st.micState ? s.conf_small_wnd_bar_mic_dis_tips() : s.conf_small_wnd_bar_mic_use_tips());
  restyle(devices_[2], st.cameraState ? QStringLiteral("conf_prepare_camera_on")
                                      : QStringLiteral("conf_prepare_camera_off"),
          st.cameraState ? s.conf_small_wnd_bar_camera_close_tips()
                         : s.conf_small_wnd_bar_camera_open_tips());
  restyle(devices_[5], st.speakerOn ? QStringLiteral("conf_prepare_speaker_on")
                                    : QStringLiteral("conf_prepare_speaker_off"),
          st.speakerOn ? s.conf_small_wnd_bar_spk_dis_tips() : s.conf_small_wnd_bar_spk_use_tips());
  // Indexed by button number; the false entries for 0, 2, 4 and 5 merely fill the slots that are
  // no arrows.
  const bool selected[7] = {false, st.selectMicArrow(), false, st.selectCameraArrow(),
                            false, false, st.selectSpeakerArrow()};
  for (int arrow : {1, 3, 6}) {
    restyle(devices_[arrow], selected[arrow] ? QStringLiteral("conf_prepare_arrow_selected")
                                             : QStringLiteral("conf_prepare_arrow"),
            "");
  }
  // Rounded, not cut: a double 0.29 times 100 lies just below 29 and would otherwise show as 28. A
  // speaker that is off shows 0 whatever its stored volume.
  const int value = st.speakerOn ? static_cast<int>(std::lround(st.speakerVolume * 100)) : 0;
  // An equal value is skipped so that unrelated state changes leave the slider alone, for instance
  // in the middle of a drag.
  if (slider_->widget().value != value) slider_->rebuild(sliderConfig(value));
  // Named once they show what the host told, so that a picture can wait
  // for them.
  slider_->setObjectName(st.speakerVolumeRead() ? QStringLiteral("ConfPrepareVolume") : QString());
  summary_->setObjectName(members.isEmpty() ? QString() : QStringLiteral("ConfPrepareInvitees"));
  attendeeLine_->setObjectName(line.isEmpty() ? QString() : QStringLiteral("ConfPrepareAttendees"));
  static_cast<HowlingToastPanel*>(howlingToast_)->refresh();
  // Keeps the toast above its sibling widgets.
  howlingToast_->raise();
  startHowlingOnce();
  // Comes last, because the texts set above may have changed their heights and the modes their
  // visibility.
  place();
}

void ConfPreparePage::startHowlingOnce() {
  // Once per conference: a rebuild must not register again or restart it.
  const int64_t cid = state_->conference.cid;
  // 0 means there is no conference yet; a later rebuild tries again. A different cid passes and
  // adds one more entry, which is why the entries are counted.
  if (cid == 0 || cid == howlingCid_) return;
  // Recorded before the start, so a rebuild during the start finds it and returns.
  howlingCid_ = cid;
  const MemberPtr& me = state_->conference.currentMember();
  auto manager = HowlingSuppressingManager::instance();
  manager->addListener(this);
  ++howlingEntries_;
  // The member may be null; user and company id are then sent as 0.
  engine::detach(manager->startHowlingSuppressing(me ? me->uid : 0, cid, me ? me->corpId.value_or(0) : 0));
}

void ConfPreparePage::onHowlingSuppressing() {
  // Detections arriving while a run waits for the host are dropped, so one burst of howling does
  // not toggle the microphone twice.
  if (howlingRunning_) return;
  engine::detach(runHowling());
}

// Reads the output volume, then asks the host to switch off a live microphone and to change a
// volume above 0.21. With the microphone on at 0.5, type 1 is reported and both requests go out;
// on at 0.1, type 2 and the microphone alone; off at 0.5, type 3 and the volume alone; off at 0.1,
// type 4 and no request.
QCoro::Task<void> ConfPreparePage::runHowling() {
  LogUtil::info(HowlingSuppressingManager::kTag, "onHowlingSuppressing");
  // Set before the first wait, since onHowlingSuppressing() can be called again as soon as the
  // coroutine is suspended.
  howlingRunning_ = true;
  const QPointer<ConfPreparePage> self(this);
  double v = 0;
  try {
    v = co_await DeviceManager::instance().getOutputVolume();
  } catch (...) {
    // The run ends with the host's failure, which the engine's report gets;
    // the next detection may run again.
    if (self) howlingRunning_ = false;
    throw;
  }
  if (!self) co_return;
  // The state is read after the wait, so the decisions rest on the microphone as it is now, not as
  // it was at detection.
  auto& st = *state_;
  const int64_t cid = st.conference.cid;
  auto report = [cid](int64_t type) {
    ZelkMeetingCommonReport::reportHowlingSupessing("20003.9.53", cid, type);
  };
  HowlingState& howling = HowlingState::current();
  if (st.micState && v > 0.2) report(1);
  if (!st.micState && v < 0.2) report(4);
  if (st.micState) {
    // The toggle's own request, without its report and toast.
    sendButtonClick(0);
    howling.isMuteSuccess = true;
    if (v < 0.2) report(2);
  }
  if (v > 0.21) {
    engine::detach(DesktopChannelManager::instance().sendMessage("setHowlingVloume"));
    howling.isMuteSuccess = true;
    if (!st.micState) report(3);
  }
  if (howling.isMuteSuccess) st.setShowHowlingToast(true);
  // Marks this conference as handled and arms both toasts, which howlingToastOnce() later uses up
  // one by one. With cid 0 there is no conference to tie them to.
  if (cid != 0) {
    howling.howlingConfId = cid;
    howling.howlingSuppressingSuccess = true;
    howling.onMicToast = true;
    howling.onSpeakerToast = true;
  }
  HowlingState::sendToHost();
  howlingRunning_ = false;
}

// Explains once, per armed flag, why the sound was changed: for the microphone when the user
// switches it back on, for the speaker when its volume is reported above 0.21. Once in the meeting
// it stays silent.
void ConfPreparePage::howlingToastOnce(bool microphone) {
  HowlingState& howling = HowlingState::current();
  const int64_t cid = state_->conference.cid;
  // A reference into the shared HowlingState, so clearing it below uses up the toast there and
  // sendToHost() passes the new value on.
  bool& pending = microphone ? howling.onMicToast : howling.onSpeakerToast;
  if (!howling.succeededFor(cid) || !pending || state_->conference.isMeeting) return;
  pending = false;
  const S s = texts(this);
  ToastUtil::showToast(microphone ? s.conf_howling_supressing_toast_microphone()
                                  : s.conf_howling_supressing_toast_speaker());
  howling.isToastSuccess = true;
  HowlingState::sendToHost();
  ZelkMeetingCommonReport::reportHowlingSupessing("20003.9.54", cid, microphone ? 1 : 2);
}

// Positions are worked out by hand from the current sizes, so this must run after changes of size,
// text height or visibility.
void ConfPreparePage::place() {
  const int w = width();
  const int h = height();
  // The mark lands at x = 31 + 1 + 10 = 42 and, being 16 high in a bar of 28, at y = 6.
  encrypt_->move(kDividerLeft + 1 + 10, (kTopBarHeight - encrypt_->height()) / 2);
  settings_->move(w - 5 - 20, 5);
  int y = 84;
  auto centre = [w](QWidget* v, int top) { v->move((w - v->width()) / 2, top); };
  // Stacks downwards from 84: a name field 40 high puts the invite button at 84 + 40 + 26 = 150
  // and, with that one 20 high, the summary at 185.
  if (nameField_->isVisible()) {
    centre(nameField_, y);
    centre(invite_, y + nameField_->height() + 26);
    centre(summary_, invite_->y() + invite_->height() + 15);
  }
  if (title_->isVisible()) {
    centre(title_, y);
    centre(attendeeLine_, y + title_->height() + 25);
  }
  if (codeField_->isVisible()) centre(codeField_, y);
  // Bottom group: the enter button, then the device row 19 below it.
  const int rowHeight = 28;
  // Counted up from the bottom edge: in a window 600 high the row starts at 545 and the enter
  // button, 40 high, at 545 - 19 - 40 = 486.
  const int rowTop = h - 27 - rowHeight;
  centre(enter_, rowTop - 19 - enter_->height());
  // Must match the widths and gaps the loop walks through. The sum is 270, so a window 640 wide
  // starts the row at 185; camera and speaker follow at 247 and 309, and the slider at 355.
  const int rowWidth = 26 + 16 + 20 + 26 + 16 + 20 + 26 + 16 + 4 + 100;
  int x = (w - rowWidth) / 2;
  for (int i : {0, 1, 2, 3, 5, 6}) {
    QWidget* v = devices_[i];
    v->move(x, rowTop + (rowHeight - v->height()) / 2);
    x += v->width();
    if (i == 1 || i == 3) x += 20;
  }
  sliderScope_->move(x + 4, rowTop + (rowHeight - sliderScope_->height()) / 2);
}

void ConfPreparePage::resizeEvent(QResizeEvent*) { place(); }

// The slider counts in whole steps from 0 to 100 and the device manager from 0 to 1, so a move to
// 37 asks for 0.37. The constructor and rebuild() share this so that a rebuild keeps range and
// callback.
CustomSlider ConfPreparePage::sliderConfig(int value) {
  CustomSlider config;
  config.value = value;
  config.min = 0;
  config.max = 100;
  config.divisions = 100;
  config.label = QString::number(value);
  config.onChanged = [](double moved) { DeviceManager::instance().setOutputVolume(moved / 100.0); };
  return config;
}

void ConfPreparePage::paintEvent(QPaintEvent*) {
  // The host's window brings no ground of its own.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xFF232428));
  // The page is translucent, so the corners outside the rounded shape stay see-through.
  p.drawRoundedRect(QRectF(rect()), 8, 8);
  // The top bar's thin divider before the encryption mark.
  p.fillRect(QRect(kDividerLeft, (kTopBarHeight - 10) / 2, 1, 10), QColor(0xFF3A3C42));
}

bool ConfPreparePage::eventFilter(QObject* watched, QEvent* event) {
  const bool enter = event->type() == QEvent::Enter;
  const bool leave = event->type() == QEvent::Leave;
  if (!enter && !leave) return false;
  if (watched == slider_) {
    state_->volumeSliderHovered = enter;
  } else if (watched == encrypt_) {
    if (enter) {
      tip(state_->confEncryptTips.value_or(""), encrypt_);
    } else {
      DesktopChannelManager::instance().hideToolTip();
    }
  }
  // Returning false lets the slider and the mark still get their own hover events.
  return false;
}

// The presses no control takes: a tap here is one on the empty background.
void ConfPreparePage::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) backgroundTap_.press(event->globalPosition());
  // Accepting the press makes the page the receiver of the moves and the release that follow,
  // which backgroundTap_ needs.
  event->accept();
}

void ConfPreparePage::mouseMoveEvent(QMouseEvent* event) {
  backgroundTap_.move(event->globalPosition());
}

void ConfPreparePage::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A press that was dragged, as when moving the window, is no tap and leaves the focus where it
  // is.
  if (backgroundTap_.release(event->globalPosition()) != TapSlop::Release::tap) return;
  // focusWidget() is null when nothing in the page holds the focus; otherwise the tap ends typing
  // in the field.
  if (QWidget* focused = focusWidget()) focused->clearFocus();
}
