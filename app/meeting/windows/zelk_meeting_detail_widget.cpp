/*
 * Shows one meeting's details as a fixed-width card with a pointer on top. The page arguments are
 * checked in fromArguments(), and the constructor then stores the detail and lays out every row
 * once in build(); nothing is refreshed later, so a changed meeting needs a new card. Texts are
 * wrapped and cut before they reach their labels, which keep the full text for the tooltip. The
 * buttons do no copying or sharing themselves but send the whole detail to the page's opener.
 */
#include "app/meeting/windows/zelk_meeting_detail_widget.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

#include "app/l10n/s.h"
#include "app/meeting/extras/display_item_widget.h"
#include "app/meeting/extras/encrypt_icon_widget.h"
#include "app/services/log_util.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/hover_container_widget_button.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

const QColor kCard(0xFF2F3035);
const QColor kDimText(0xFFB4B5B8);
// Height of the strip the pointer takes above the card. Both the layout's top margin and
// paintEvent() count on it.
constexpr int kArrow = 7;

// Nobody waits for it: a host that refuses it fails it as the engine's uncaught error.
QCoro::Task<> sendToOpener(std::string method, Json detail) {
  co_await DesktopChannelManager::instance().callFloatPageParentMethod(std::move(method),
                                                                       std::move(detail));
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// The text laid out at `width` in at most `maxLines` lines, the last one cut
// with an ellipsis when more would follow.
QString laidOut(const QString& text, const QFont& font, double width, int maxLines) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  QStringList lines;
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // The width must be set before textLength() is read, as it decides where the line breaks.
    line.setLineWidth(width);
    // The last permitted line takes all the remaining text and is elided as a whole; text that
    // fits comes back unchanged. With maxLines 1 this happens on the first pass, with 2 after one
    // wrapped line.
    if (lines.size() == maxLines - 1) {
      lines << QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
      break;
    }
    // Drops the space left at the wrap, which would upset the line's alignment.
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines.join(QLatin1Char('\n'));
}

// Text of the card that the reader can select and copy, as the rows' text;
// no context menu; the whole text as the host's tooltip while hovered.
class SelectableText : public QLabel {
 public:
  SelectableText(const QString& full, const TextStyle& style, int width, int maxLines,
                 QWidget* parent)
      : QLabel(parent), full_(full) {
    setFont(style.font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, style.color);
    setPalette(palette);
    // A subject containing something like <b> is shown as typed and not read as markup.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setCursor(Qt::IBeamCursor);
    // The breaks are put into the text itself, so the label needs no word wrap and its height can
    // be worked out from the line count.
    const QString shown = laidOut(full, style.font, width, maxLines);
    setText(shown);
    // No line break means one line, so an empty text still keeps the height of one.
    const int lines = static_cast<int>(shown.count(QLatin1Char('\n'))) + 1;
    // Rounded up so the last line isn't clipped: two lines of 16.4 need 33, not 32.
    setFixedSize(width, static_cast<int>(std::ceil(QFontMetricsF(style.font).height() * lines)));
  }
  const QString& fullText() const { return full_; }

 protected:
  void enterEvent(QEnterEvent* event) override {
    QLabel::enterEvent(event);
    DesktopChannelManager::instance().showToolTip(full_.toStdString(), getWidgetRect(this));
  }
  void leaveEvent(QEvent* event) override {
    QLabel::leaveEvent(event);
    DesktopChannelManager::instance().hideToolTip();
  }

 private:
  QString full_;
};

}  // namespace

ZelkMeetingDetailWidget::ZelkMeetingDetailWidget(MeetingDetailEntity detail, bool isAnonymous,
                                                 QWidget* parent)
    : QWidget(parent), detail_(std::move(detail)), isAnonymous_(isAnonymous) {
  setObjectName(QStringLiteral("ZelkMeetingDetailWidget"));
  setAttribute(Qt::WA_TranslucentBackground);
  // Only the width is fixed; the height comes from the rows when build() calls adjustSize().
  setFixedWidth(kWidth);
  build();
}

// A missing key and one of the wrong type are refused alike, before anything is built. The new
// card has no parent, so it belongs to the caller.
QWidget* ZelkMeetingDetailWidget::fromArguments(const Json& arguments) {
  auto detail = arguments.find("detail");
  if (detail == arguments.end() || !detail->is_object())
    throw std::invalid_argument("\"detail\" is not a meeting detail");
  auto anonymous = arguments.find("is_anonymous");
  if (anonymous == arguments.end() || !anonymous->is_boolean())
    throw std::invalid_argument("\"is_anonymous\" is not a truth value");
  return new ZelkMeetingDetailWidget(MeetingDetailEntity::fromJson(*detail),
                                     anonymous->get<bool>());
}

// Exactly "1" means enhanced; any other value gives the standard mark and wording.
bool ZelkMeetingDetailWidget::enhanced() const { return detail_.linkEncrypt == "1"; }

// The break goes in front of a number once something is there, so two numbers "a" and "b" give
// "a\nb" with no trailing break. No list gives an empty value.
std::string ZelkMeetingDetailWidget::phoneText() const {
  std::string out;
  for (const auto& line : detail_.invitationPstn.value_or(std::vector<std::string>{})) {
    if (!out.empty()) out += "\n";
    out += line;
  }
  return out;
}

void ZelkMeetingDetailWidget::copy() {
  engine::detach(sendToOpener("copy_conf_info", detail_.toJson()));
}

void ZelkMeetingDetailWidget::share() {
  engine::detach(sendToOpener("share_conf_to_chat", detail_.toJson()));
}

void ZelkMeetingDetailWidget::build() {
  auto* column = new QVBoxLayout(this);
  // 7 for the pointer plus 14, so the title starts 14 below the card's visible edge.
  column->setContentsMargins(0, kArrow + 14, 0, 16);
  column->setSpacing(0);

  auto* title = new QHBoxLayout;
  title->setContentsMargins(16, 0, 16, 0);
  title->setSpacing(6);
  title->addWidget(EncryptIconWidget{enhanced(), std::nullopt}.build(this), 0, Qt::AlignVCenter);
  const QString subject = q(detail_.shownSubject());
  // Up to two lines, as many as the subject needs beside the mark.
  auto* subjectView = new SelectableText(subject, baseTextStyle(14, 500, Qt::white),
                                         kWidth - 16 - 16 - 16 - 6, 2, this);
  subjectView->setObjectName(QStringLiteral("DetailSubject"));
  title->addWidget(subjectView, 1);
  column->addLayout(title);

  column->addSpacing(6);
  const QString encryption =
      q(enhanced() ? S().videoconf_info_enhacedencrypt() : S().videoconf_info_standardencrypt());
  auto* encryptionLine = new QHBoxLayout;
  encryptionLine->setContentsMargins(16, 0, 16, 0);
  auto* encryptionView =
      new SelectableText(encryption, baseTextStyle(12, 400, kDimText), kWidth - 16 - 16, 1, this);
  encryptionView->setObjectName(QStringLiteral("DetailEncryption"));
  encryptionLine->addWidget(encryptionView);
  column->addLayout(encryptionLine);

  // A location that is absent or empty shows "-"; the meeting ID, link and phone rows stay blank
  // instead.
  const std::string location =
      detail_.location && !detail_.location->empty() ? *detail_.location : std::string("-");
  // The order here is the order on the card.
  const std::pair<std::string, std::string> rows[] = {
      {S().voip_conf_time(), detail_.showTime()},
      {S().voip_conf_location(), location},
      {S().voip_conf_id(), detail_.pin.value_or("")},
      {S().voip_conf_web_join(), detail_.invitationUrl.value_or("")},
      {S().voip_conf_phone_join(), phoneText()},
  };
  bool first = true;
  for (const auto& [label, value] : rows) {
    column->addWidget(DisplayItemWidget{first ? 12.0 : 8.0, q(label), q(value)}.build(this));
    first = false;
  }

  column->addSpacing(16);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(16, 0, 16, 0);
  buttons->setSpacing(12);
  buttons->addStretch();
  // `icon` is kept as a bare pointer for as long as the button lives, so callers must pass string
  // literals; `text` is copied.
  auto button = [this](const char* icon, const std::string& text,
                       void (ZelkMeetingDetailWidget::*act)(), const char* name) {
    HoverContainerWidgetButton b;
    b.child = [icon, text](QWidget* parent) -> QWidget* {
      auto* content = new QWidget(parent);
      // Same size as the view below, so the whole button is covered by its content.
      content->setFixedSize(120, 28);
      auto* row = new QHBoxLayout(content);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(4);
      row->addStretch();
      QWidget* image = ImageLoader::fromPath(icon, 16, 16).build(content);
      // Lets hover and clicks on the icon go through to the button beneath.
      image->setAttribute(Qt::WA_TransparentForMouseEvents);
      row->addWidget(image);
      row->addWidget(new OneLineText(q(text), baseTextStyle(12, 400, Qt::white), content));
      row->addStretch();
      return content;
    };
    // White at rising opacity, about 6% at rest, 12% hovered and 20% pressed, so the card's colour
    // shows through.
    b.hoverColor = QColor(255, 255, 255, 30);
    b.downColor = QColor(255, 255, 255, 50);
    b.normalColor = QColor(255, 255, 255, 15);
    b.borderRadius = 4;
    b.cursor = Qt::PointingHandCursor;
    // Turns null when the card is destroyed, which makes a late tap do nothing.
    QPointer<ZelkMeetingDetailWidget> self(this);
    b.onTap = [self, act] {
      if (self) (self.data()->*act)();
    };
    QWidget* view = b.createState(this);
    view->setObjectName(QString::fromLatin1(name));
    view->setFixedSize(120, 28);
    return view;
  };
  buttons->addWidget(button("images/meeting/titlebar/conf_detail_copy.svg",
                            S().conf_tool_bar_menu_copy_conf_info(), &ZelkMeetingDetailWidget::copy,
                            "DetailCopyButton"));
  // An anonymous user gets the copy button alone. The stretches on both sides keep one button or
  // two centred; two take 252 of the 328 between the margins.
  if (!isAnonymous_) {
    buttons->addWidget(button("images/meeting/titlebar/conf_detail_share.svg",
                              S().conf_tool_bar_menu_share_to_chats(),
                              &ZelkMeetingDetailWidget::share, "DetailShareButton"));
  }
  buttons->addStretch();
  column->addLayout(buttons);
  adjustSize();
}

void ZelkMeetingDetailWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  card.addRoundedRect(QRectF(0, kArrow, width(), height() - kArrow), 8, 8);
  // The small triangle at the top points at the meeting title.
  QPainterPath arrow;
  const double mid = width() / 2.0;
  // The pointer's base reaches half a pixel into the card, so the two shapes overlap. At width 360
  // it runs from 173 to 187 with its tip at 180.
  arrow.moveTo(mid - 7, kArrow + 0.5);
  arrow.lineTo(mid, 0);
  arrow.lineTo(mid + 7, kArrow + 0.5);
  arrow.closeSubpath();
  // Filled as one united shape, as two antialiased fills could leave a faint seam where they meet.
  painter.fillPath(card.united(arrow), kCard);
}
