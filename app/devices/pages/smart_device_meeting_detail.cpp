/*
 * Builds the card once, in its constructor, as a column of top bar, optional tip strip, scrolling
 * details and footer, then keeps the meeting so that copying and sharing can use the same data
 * later. The static opener puts a new card on a dialog route and hands it a callback that ends
 * that route. Both the bar's close button and a finished share leave through this callback, while
 * copying keeps the card open. The anonymous flag picks the footer, and with it whether a share
 * button exists at all.
 */
#include "app/devices/pages/smart_device_meeting_detail.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

#include "app/devices/link/desktop_smart_device_delegate.h"
#include "app/devices/pages/smart_device_page_utils.h"
#include "app/l10n/s.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/services/log_utils.h"
#include "app/services/toast_util.h"
#include "app/shell/controls/dialog_route.h"
#include "app/shell/controls/mac_top_app_bar.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace device_link {
namespace {

constexpr QRgb kText = 0xFF1F2329;
constexpr QRgb kBlue = 0xFF3377FF;
constexpr QRgb kRule = 0xFFE5E6EB;

// Used for the subject, the row labels and the row values alike. Top alignment keeps a label level
// with the first line of a value that wraps.
QLabel* valueLabel(const QString& text, QWidget* parent) {
  auto* label = textLabel(text, 12, QColor(kText), parent);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(true);
  // Every value can be selected and copied by hand.
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// Only the thickness is fixed here; the length comes from the layout or, for the vertical line in
// the footer, from the caller.
QWidget* rule(Qt::Orientation orientation, QWidget* parent) {
  auto* line = new QWidget(parent);
  if (orientation == Qt::Horizontal)
    line->setFixedHeight(1);
  else
    line->setFixedWidth(1);
  // A plain child widget does not paint its palette's window colour by itself, so without this the
  // line would be invisible.
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, QColor(kRule));
  line->setPalette(palette);
  return line;
}

}  // namespace

SmartDeviceMeetingDetail::SmartDeviceMeetingDetail(MeetingDetailEntity meetingDetail,
                                                   bool isFromMeetingWindow,
                                                   bool isAnonymousShare,
                                                   bool showAnonymousTopTips,
                                                   std::function<void()> close, QWidget* parent)
    : QWidget(parent),
      meetingDetail_(std::move(meetingDetail)),
      isFromMeetingWindow_(isFromMeetingWindow),
      isAnonymousShare_(isAnonymousShare),
      showAnonymousTopTips_(showAnonymousTopTips),
      close_fn_(std::move(close)) {
  setObjectName(QStringLiteral("SmartDeviceMeetingDetail"));
  // The card never grows with its text. The bar, strip and footer take what they need, and the
  // stretch of 1 on the details gives them the remaining height, where longer text scrolls.
  setFixedSize(kWidth, kHeight);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(_buildMacTopAppBar());
  if (showAnonymousTopTips_) column->addWidget(_buildAnonymousTopArea());
  column->addWidget(_buildContentExpanded(), 1);
  // Exactly one footer is built. Both set copy_, but only the normal one sets share_, so callers
  // of shareButton() must expect null for an anonymous card.
  column->addWidget(isAnonymousShare_ ? _buildAnonymousShare() : _buildShareContainer());
}

void SmartDeviceMeetingDetail::show(nav::Navigator* navigator,
                                    const MeetingDetailEntity& meetingDetail,
                                    bool isFromMeetingWindow, bool isAnonymousShare,
                                    bool showAnonymousTopTips) {
  if (!navigator) return LogUtils::w(kTag, "show: no navigator to show the card on");
  // The builder captures by value, which copies the meeting behind the reference too, so the
  // caller's object need not outlive this call.
  DialogRoute<bool>::open(
      navigator,
      [=](DialogRoute<bool>::Close close) -> QWidget* {
        // Closing passes nullopt, so the route ends without a bool result whether the user closed
        // the card or shared from it.
        return new SmartDeviceMeetingDetail(meetingDetail, isFromMeetingWindow, isAnonymousShare,
                                            showAnonymousTopTips,
                                            [close] { close(std::nullopt); });
      },
      // The card stands centred on a dimmed page of its own, which also keeps
      // the pointer from the page below.
      QColor(0, 0, 0, 0x80));
}

void SmartDeviceMeetingDetail::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

QWidget* SmartDeviceMeetingDetail::_buildMacTopAppBar() {
  MacTopAppBar bar;
  // The bar description is a local that is gone after this method, so its callbacks hold only
  // `this` or, for the title, a copy of the text.
  bar.onClose = [this] {
    if (close_fn_) close_fn_();
  };
  const QString title = QString::fromStdString(S().voip_conf_info());
  bar.title = [title](QWidget* parent) -> QWidget* {
    return textLabel(title, 14, QColor(kText), parent, QFont::Medium);
  };
  bar.backgroundColor = QColor(0xF2, 0xF3, 0xF5, 0xE6);
  QWidget* built = bar.build(this);
  // The button is found by its object name, so close_ is null if the built bar has no child named
  // "close".
  close_ = built->findChild<QWidget*>(QStringLiteral("close"));
  return built;
}

QWidget* SmartDeviceMeetingDetail::_buildAnonymousTopArea() {
  auto* strip = new QWidget(this);
  strip->setObjectName(QStringLiteral("SmartDeviceAnonymousTips"));
  strip->setAutoFillBackground(true);
  QPalette palette = strip->palette();
  palette.setColor(QPalette::Window, QColor(0xFF, 0xF7, 0xE0));
  strip->setPalette(palette);
  auto* layout = new QHBoxLayout(strip);
  layout->setContentsMargins(16, 6, 16, 6);
  auto* text = textLabel(QString::fromStdString(S().video_temporary_users_invite()), 12,
                         QColor(0xD9, 0x82, 0x00), strip);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  layout->addWidget(text);
  tips_ = strip;
  return strip;
}

QWidget* SmartDeviceMeetingDetail::_buildContentExpanded() {
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // With the sideways bar off and the content resized to the viewport, long values wrap within the
  // card's width and only the height scrolls.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  // Created without a parent; setWidget() at the end passes ownership to the scroll area.
  auto* content = new QWidget;
  content->setAutoFillBackground(true);
  QPalette palette = content->palette();
  palette.setColor(QPalette::Window, Qt::white);
  content->setPalette(palette);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(20, 16, 20, 12);
  column->setSpacing(8);

  auto* head = new QHBoxLayout;
  head->setSpacing(6);
  head->addWidget(new AssetView(QString::fromLatin1(encryptIcon()), QSize(16, 16), nullptr, content), 0, Qt::AlignTop);
  const QString subject = QString::fromStdString(meetingDetail_.shownSubject());
  subject_ = valueLabel(subject, content);
  // The weight must be set before the metrics are taken, since the cut below has to be measured in
  // the font that is really drawn.
  QFont font = subject_->font();
  font.setWeight(QFont::Medium);
  subject_->setFont(font);
  // At most two lines, the rest cut with an ellipsis.
  const QFontMetrics metrics(font);
  // The room left for the subject: 360 less the side margins of 20 + 20, less the 16 wide icon and
  // the spacing of 6 after it, gives 298. Change this along with any of those values.
  const int width = kWidth - 40 - 22;
  QString shown = subject;
  if (metrics.boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap, subject).height() >
      2 * metrics.lineSpacing()) {
    // Drops one character at a time from the end and measures again with the ellipsis included, so
    // the final text fits in two lines with its ellipsis. The loop also stops at 0, which would
    // leave the ellipsis alone.
    int cut = subject.size();
    while (cut > 0 && metrics.boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap,
                                           subject.left(cut) + QStringLiteral("…"))
                              .height() > 2 * metrics.lineSpacing())
      --cut;
    shown = subject.left(cut) + QStringLiteral("…");
  }
  subject_->setText(shown);
  // The tooltip keeps the whole subject, while subjectText() returns the possibly shortened one.
  subject_->setToolTip(subject);
  head->addWidget(subject_, 1);
  column->addLayout(head);

  // A missing value and an empty one both show as a dash.
  const auto orDash = [](const std::optional<std::string>& value) {
    return value && !value->empty() ? QString::fromStdString(*value) : QStringLiteral("-");
  };
  const QString pin = QString::fromStdString(meetingDetail_.pin.value_or(""));
  // Rows treat absence differently: no location gives " -", no pin a single space, no web link an
  // empty value, and no description "-". A description that is present but empty stays empty. The
  // leading spaces are part of what rowValue() returns.
  struct Row {
    std::string label;
    QString value;
  } rows[] = {
      {S().voip_conf_time(), QStringLiteral(" ") + QString::fromStdString(meetingDetail_.showTime())},
      {S().voip_conf_location(), QStringLiteral(" ") + orDash(meetingDetail_.location)},
      {S().voip_conf_id(), QStringLiteral(" ") + pin},
      {S().voip_conf_web_join(), QString::fromStdString(meetingDetail_.invitationUrl.value_or(""))},
      {S().voip_conf_phone_join(), QString::fromStdString(meetingDetail_.invitationPstnDes())},
      {S().voip_conf_desc(), meetingDetail_.body ? QString::fromStdString(*meetingDetail_.body)
                                                 : QStringLiteral("-")},
  };
  for (const Row& row : rows) {
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    const QString label = QString::fromStdString(row.label);
    auto* name = valueLabel(label, content);
    // The label stays on one line and the value, with its stretch of 1, takes the rest of the
    // width and wraps there.
    name->setWordWrap(false);
    line->addWidget(name, 0, Qt::AlignTop);
    auto* value = valueLabel(row.value, content);
    line->addWidget(value, 1, Qt::AlignTop);
    column->addLayout(line);
    // The key is the localized label, so lookups must use the same translated text.
    rows_.push_back({label, value});
  }
  column->addStretch();
  scroll->setWidget(content);
  return scroll;
}

QWidget* SmartDeviceMeetingDetail::actionButton(const QString& icon, const QString& text,
                                                std::function<void()> onTap, QWidget* parent) {
  // The button's text doubles as its object name, which therefore changes with the language.
  auto* button = new TapArea(std::move(onTap), parent);
  button->setObjectName(text);
  auto* layout = new QHBoxLayout(button);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addStretch();
  layout->addWidget(new AssetView(icon, QSize(16, 16), nullptr, button));
  auto* label = textLabel(text, 12, QColor(kBlue), button);
  // Lets clicks on the text fall through to the button that handles the tap.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(label);
  layout->addStretch();
  return button;
}

QWidget* SmartDeviceMeetingDetail::_buildShareContainer() {
  auto* area = new QWidget(this);
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(rule(Qt::Horizontal, area));
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  copy_ = actionButton(QStringLiteral("images/smart_device/icon_meeting_copy.svg"),
                       QString::fromStdString(S().conf_tool_bar_menu_copy_conf_info()),
                       [this] { copy(); }, area);
  share_ = actionButton(QStringLiteral("images/smart_device/icon_meeting_share.svg"),
                        QString::fromStdString(S().conf_tool_bar_menu_share_to_chats()),
                        [this] { share(); }, area);
  copy_->setFixedHeight(40);
  share_->setFixedHeight(40);
  // Equal stretches on both buttons share the width evenly around the one pixel divider.
  row->addWidget(copy_, 1);
  auto* split = rule(Qt::Vertical, area);
  // Shorter than the 40 high buttons, so the divider stands centred with space above and below.
  split->setFixedHeight(16);
  row->addWidget(split, 0, Qt::AlignVCenter);
  row->addWidget(share_, 1);
  column->addLayout(row);
  return area;
}

QWidget* SmartDeviceMeetingDetail::_buildAnonymousShare() {
  auto* area = new QWidget(this);
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(rule(Qt::Horizontal, area));
  copy_ = actionButton(QStringLiteral("images/smart_device/icon_meeting_copy.svg"),
                       QString::fromStdString(S().conf_tool_bar_menu_copy_conf_info()),
                       [this] { copy(); }, area);
  copy_->setFixedHeight(40);
  column->addWidget(copy_);
  return area;
}

void SmartDeviceMeetingDetail::copy() {
  // Anonymous copies are not reported. The first argument is 0 here and 1 in share().
  if (!isAnonymousShare_) ZelkMeetingCommonReport::reportCopyAndShareConfInfo(0, 2);
  const std::string text = meetingDetail_.toBookingMeetingCardEntity();
  LogUtils::i(kTag, std::string(isAnonymousShare_ ? "Anonymous 复制 " : "复制 ") + text);
  ToastUtil::showToast(S().global_copytoclipboard());
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    clipboard->setText(QString::fromStdString(text));
}

void SmartDeviceMeetingDetail::share() {
  ZelkMeetingCommonReport::reportCopyAndShareConfInfo(1, 2);
  // Sharing comes before closing because it reads meetingDetail_, and closing the route may end
  // the life of this card.
  _shareConfToChat();
  if (close_fn_) close_fn_();
}

void SmartDeviceMeetingDetail::_shareConfToChat() {
  if (isFromMeetingWindow_) {
    // The coroutine captures nothing and takes the JSON by value. Parameters are kept in the
    // coroutine's own frame, whereas captures would die with the temporary lambda, so the message
    // can still be sent after the card has gone.
    engine::detach([](Json params) -> QCoro::Task<void> {
      co_await DesktopChannelManager::instance().sendMessage("share_conf_to_chat",
                                                             std::move(params));
    }(meetingDetail_.toJson()));
    return;
  }
  DesktopSmartDeviceDelegate::instance().shareMeeting(meetingDetail_);
}

const char* SmartDeviceMeetingDetail::encryptIcon() const {
  return meetingDetail_.isEncrypt() ? kEncryptedIcon : kNormalIcon;
}

QString SmartDeviceMeetingDetail::rowValue(const QString& label) const {
  // The first row with an equal label wins. An empty result can mean an unknown label or a row
  // whose value is empty.
  for (const auto& [name, value] : rows_)
    if (name == label) return value->text();
  return {};
}

QString SmartDeviceMeetingDetail::subjectText() const { return subject_->text(); }

}  // namespace device_link
