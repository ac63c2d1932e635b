#include "app/meeting/ai/conf_aigc/conf_guide_popup_ai_conclusion.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/shell/controls/animation_controller.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/lottie_asset_view.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/controls/tap_slop.h"

namespace {

constexpr char kClose[] = "images/meeting/guide/conf_ai_conclusion_close.svg";
constexpr char kGuideAnimation[] = "images/meeting/guide/aigc_record_guide_json.json";
constexpr int kAnimationSide = 30;
// The header as the other AI guide's: animation, title, close icon.
constexpr int kHeaderInset = 4;
constexpr int kHeaderTop = 2;
constexpr int kCloseSide = 19;
constexpr int kCloseRight = 5;
constexpr int kPanelInset = 6;

bool english() { return MessageService::instance().currentLocale().rfind("en", 0) == 0; }

// The message laid out in lines `width` wide, at most `maxLines` of them:
// each line's text and place, each as high as its glyphs need (a line that
// falls back to a taller font for some of its characters is taller).
struct MessageLines {
  struct Line {
    int start = 0, length = 0;
    double top = 0, height = 0;
  };
  std::vector<Line> lines;
  bool more = false;  // text is left after the last line

  double height() const { return lines.empty() ? 0 : lines.back().top + lines.back().height; }
};

MessageLines layMessage(const QString& text, const QFont& font, double width, int maxLines) {
  QString body = text;
  body.replace('\n', QChar::LineSeparator);
  QTextLayout layout(body, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  const double spacing = QFontMetricsF(font).lineSpacing();
  MessageLines out;
  double top = 0;
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    if (static_cast<int>(out.lines.size()) == maxLines) {
      out.more = true;
      break;
    }
    const double height = std::max(spacing, line.height());
    out.lines.push_back({line.textStart(), line.textLength(), top, height});
    top += height;
  }
  layout.endLayout();
  return out;
}

// The pop-up's body: title with close icon, the message, the View button.
class ConclusionContent : public QWidget {
 public:
  ConclusionContent(QSize size, QString title, QString message, TextStyle style, double radius,
                    std::function<void()> close, std::function<void()> view)
      : title_(std::move(title)),
        message_(std::move(message)),
        style_(std::move(style)),
        radius_(radius),
        close_(std::move(close)),
        view_(std::move(view)),
        played_(std::make_unique<AnimationController>(0)) {
    setFixedSize(size);
    setObjectName(QStringLiteral("ConfGuidePopupAiConclusion"));
    // Played once as the pop-up opens; it rests on its last frame.
    animation_ =
        new LottieAssetView(kGuideAnimation, kAnimationSide, kAnimationSide, *played_, this);
    animation_->move(kHeaderInset, kHeaderTop);
    played_->setDuration(animation_->durationMs());
    played_->forward();
    TextStyle titleStyle = baseTextStyle(13, 400, Qt::white);
    titleStyle.height = 1.1;
    titleStyle.overflow = TextOverflow::ellipsis;
    auto* titleView = new OneLineText(title_, titleStyle, this);
    titleView->setObjectName(QStringLiteral("ConfGuidePopupAiConclusionTitle"));
    const int titleLeft = kHeaderInset + kAnimationSide + 4;
    titleView->setGeometry(titleLeft, kHeaderTop, closeRect().x() - 4 - titleLeft, kAnimationSide);
  }
  // The animation follows the controller: it goes first.
  ~ConclusionContent() override { delete animation_; }
  LottieAssetView* animation() const { return animation_; }
  QRect closeRect() const {
    return QRect(width() - kCloseRight - kCloseSide, kHeaderTop + (kAnimationSide - kCloseSide) / 2,
                 kCloseSide, kCloseSide);
  }
  QRect viewRect() const { return QRect(width() - 12 - 64, height() - 12 - 20, 64, 20); }
  // Under the title line: the message and the View button.
  QRectF panelRect() const {
    const double top = kHeaderTop + kAnimationSide + 2;
    return QRectF(kPanelInset, top, width() - 2 * kPanelInset, height() - top - kPanelInset);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintAsset(p, kClose, QRectF(closeRect()));
    paintGuidePanel(p, panelRect(), radius_);
    p.setFont(style_.font);
    p.setPen(style_.color);
    paintMessage(p, QRectF(12, 36, width() - 24, height() - 36 - 12 - 20 - 6));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(viewRect()), 10, 10);
    QFont buttonFont = style_.font;
    buttonFont.setPixelSize(12);
    p.setFont(buttonFont);
    p.setPen(QColor(0x33, 0x77, 0xFF));
    p.drawText(viewRect(), Qt::AlignCenter, QString::fromStdString(S().conf_smart_record_view()));
  }
  // A tap is a press on the icon or the button that stays near where it
  // went down, wherever it is let go.
  void mousePressEvent(QMouseEvent* event) override {
    const QPoint at = event->position().toPoint();
    pressed_ = event->button() != Qt::LeftButton ? Pressed::none
               : closeRect().contains(at)        ? Pressed::close
               : viewRect().contains(at)         ? Pressed::view
                                                 : Pressed::none;
    if (pressed_ != Pressed::none) tap_.press(event->globalPosition());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (tap_.move(event->globalPosition())) pressed_ = Pressed::none;
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    const Pressed pressed = pressed_;
    pressed_ = Pressed::none;
    if (tap_.release(event->globalPosition()) != TapSlop::Release::tap) return;
    if (pressed == Pressed::close && close_)
      close_();
    else if (pressed == Pressed::view && view_)
      view_();
  }

 private:
  // At most three lines; what does not fit ends the third line with an ellipsis.
  void paintMessage(QPainter& p, const QRectF& body) const {
    QString text = message_;
    text.replace('\n', QChar::LineSeparator);
    const MessageLines laid =
        layMessage(message_, style_.font, body.width(), ConfGuidePopupAiConclusion::kMaxLines);
    const QFontMetricsF metrics(style_.font);
    for (size_t i = 0; i < laid.lines.size(); ++i) {
      const MessageLines::Line& line = laid.lines[i];
      QString shown = text.mid(line.start, line.length);
      if (laid.more && i + 1 == laid.lines.size())
        shown = metrics.elidedText(text.mid(line.start).simplified(), Qt::ElideRight, body.width());
      const QRectF row(body.x(), body.y() + line.top, body.width(), line.height);
      p.drawText(row, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown.trimmed());
    }
  }

  QString title_, message_;
  TextStyle style_;
  double radius_;
  std::function<void()> close_, view_;
  std::unique_ptr<AnimationController> played_;
  LottieAssetView* animation_ = nullptr;
  enum class Pressed { none, close, view } pressed_ = Pressed::none;
  TapSlop tap_;
};

}  // namespace

ConfGuidePopupAiConclusion::ConfGuidePopupAiConclusion(QWidget* context,
                                                       std::function<void()> close,
                                                       ConfSubtitleType insightType,
                                                       QString message,
                                                       std::function<void()> onView)
    : ConfGuidePopup(context, ConfGuidePopupStyle::customView,
                     [&close] {
                       ConfGuidePopupOptions o;
                       o.forceCloseButtonDismiss = true;
                       o.closeCallback = close;
                       o.gradientColors =
                           std::vector<QColor>{QColor(0x33, 0x77, 0xFF), QColor(0x8C, 0x66, 0xFF)};
                       return o;
                     }()),
      insightType_(insightType),
      message_(std::move(message)),
      onView_(std::move(onView)) {
  // Measured at the base width; the English pop-up is then wider.
  popupHeight = kBaseHeight + calculateTextHeight(message_);
  popupWidth = english() ? kEnglishWidth : 252;
}

QString ConfGuidePopupAiConclusion::titleOf(ConfSubtitleType type) {
  const S s;
  std::string kind;
  switch (type) {
    case ConfSubtitleType::confAIGCInsightFollower:
      kind = s.conf_aigc_type_follower();
      break;
    case ConfSubtitleType::confAIGCInsightBoss:
      kind = s.conf_aigc_type_boss();
      break;
    case ConfSubtitleType::confAIGCInsightTODO:
      kind = s.conf_aigc_type_todo();
      break;
    default:
      return {};
  }
  return QString::fromStdString(s.conf_aigc_type_title() + kind);
}

double ConfGuidePopupAiConclusion::calculateTextHeight(const QString& text) const {
  if (text.isEmpty()) return 0;
  return std::ceil(layMessage(text, textStyle.font, popupWidth - 24, kMaxLines).height());
}

QWidget* ConfGuidePopupAiConclusion::buildCustomContent(QWidget*) {
  // The close icon closes like the base's close button: callback, then away.
  auto close = [this] {
    if (closeCallback) closeCallback();
    dismiss();
  };
  return new ConclusionContent(QSize(static_cast<int>(popupWidth), static_cast<int>(popupHeight)),
                               titleOf(insightType_), message_, textStyle, borderRadius, close,
                               onView_);
}
