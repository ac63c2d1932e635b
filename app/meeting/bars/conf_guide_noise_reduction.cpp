/*
 * Measures the guide's texts first, sizes the pop-up from them, and later lays out child widgets
 * in exactly that size. Measuring and painting both break lines through linesOf with the same
 * fonts, line heights and width, so what was measured is what gets drawn. The texts come from the
 * test configuration and fall back to the localized strings. Taps on the button go to the set-up
 * callback, while other taps fall through to the base class's layer and its auto-close callback.
 */
#include "app/meeting/bars/conf_guide_noise_reduction.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/shell/controls/pointer_region.h"

namespace {

// Used both for measuring in _getGuideHeight and for painting in GuideLines; different values
// would cut the text or leave a gap.
constexpr double kTitleLineHeight = 1.1;
constexpr double kContentLineHeight = 1.5;
const QColor kGuideBlue(0x33, 0x77, 0xFF);

TextStyle titleStyle() { return baseTextStyle(13, 400, Qt::white); }
TextStyle contentStyle() { return baseTextStyle(12, 400, Qt::white); }

// The lines of `text` at `width`, at most `maxLines`, the last cut with an
// ellipsis when more would follow.
QStringList linesOf(const QString& text, const QFont& font, double width, int maxLines) {
  QStringList out;
  QTextLayout layout(text, font);
  layout.beginLayout();
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // Has to come before textStart and textLength are used, since the width decides how many
    // characters the line takes.
    line.setLineWidth(width);
    // The last allowed line takes all the remaining text; elidedText returns it unchanged when it
    // fits. With maxLines 6 this happens once five lines are in `out`.
    if (out.size() == maxLines - 1) {
      const QString rest = text.mid(line.textStart()).simplified();
      out << QFontMetrics(font).elidedText(rest, Qt::ElideRight, static_cast<int>(width));
      break;
    }
    out << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return out;
}

// Lines of text at a line height, cut after kMaxLines.
class GuideLines : public QWidget {
 public:
  GuideLines(QString text, TextStyle style, double lineHeight, QWidget* parent)
      : QWidget(parent), text_(std::move(text)), style_(std::move(style)), lineHeight_(lineHeight) {
    // Clicks pass through the text to the plain widgets below and from there up to the pop-up's
    // layer, so a tap on the text closes the guide too.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(style_.font);
    p.setPen(style_.color);
    // Pixel size times factor: 12 pixel text at 1.5 moves down 18 pixels for each line.
    const double step = style_.font.pixelSize() * lineHeight_;
    double y = 0;
    // Breaks the text again at the widget's own width, which has to equal the _getGuideWidth() -
    // 24 used for measuring.
    for (const QString& line :
         linesOf(text_, style_.font, width(), ConfGuideNoiseReduction::kMaxLines)) {
      p.drawText(QRectF(0, y, width(), step), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += step;
    }
  }

 private:
  QString text_;
  TextStyle style_;
  double lineHeight_;
};

// The lower panel: the guide's corners and gradient again.
class LowerPanel : public QWidget {
 public:
  LowerPanel(std::vector<QColor> colors, double radius, QWidget* parent)
      : QWidget(parent), colors_(std::move(colors)), radius_(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width(), 0);
    // Spreads the colours evenly: three go to 0, 0.5 and 1. A single one goes to 0, because size -
    // 1 would make the division one by zero.
    for (size_t i = 0; i < colors_.size(); ++i)
      g.setColorAt(colors_.size() == 1 ? 0 : double(i) / double(colors_.size() - 1), colors_[i]);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.fillPath(path, g);
  }

 private:
  std::vector<QColor> colors_;
  double radius_;
};

// White, rounded, the guide's blue text; the tap goes to the set-up only.
class SetupButton : public PointerRegion {
 public:
  SetupButton(QString text, std::function<void()> onTap, QWidget* parent)
      : PointerRegion(parent), text_(std::move(text)), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void tap() override {
    if (onTap_) onTap_();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    const TextStyle s = baseTextStyle(12, 500, kGuideBlue);
    p.setFont(s.font);
    p.setPen(s.color);
    p.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
  std::function<void()> onTap_;
};

// A key that is missing or holds no string gives the fallback; an empty string is taken as it is.
QString textFrom(const nlohmann::ordered_json& map, const char* key, const std::string& fallback) {
  const auto it = map.find(key);
  return QString::fromStdString(it != map.end() && it->is_string() ? it->get<std::string>() : fallback);
}

}  // namespace

ConfGuideNoiseReduction::ConfGuideNoiseReduction(QWidget* context, std::function<void()> close,
                                                 std::function<void()> setup)
    : ConfGuidePopup(context, ConfGuidePopupStyle::customView,
                     [&close] {
                       ConfGuidePopupOptions o;
                       // Keeps the base constructor from starting its dismiss timer, so the guide
                       // stays until it is closed.
                       o.forceCloseButtonDismiss = true;
                       o.autoCloseCallback = close;
                       o.borderRadius = 8;
                       return o;
                     }()),
      setup_(std::move(setup)) {
  // Replaces the 252 by 200 that the base class gives a custom view. It belongs in the body:
  // titleBlockHeight_, set by _getGuideHeight, gets its default 0 only after the base constructor
  // has run.
  popupWidth = _getGuideWidth();
  popupHeight = _getGuideHeight();
}

bool ConfGuideNoiseReduction::_isEnglishLocal() const {
  if (!context_) return false;
  // rfind with position 0 looks at the start alone, so "en" and "en_US" match and "zh" does not.
  return MessageService::instance().currentLocale().rfind("en", 0) == 0;
}

QString ConfGuideNoiseReduction::_getTitle() const {
  return textFrom(VoipABTestConfig::getReductionGuideText(_isEnglishLocal()), "title",
                  S().noise_reduction_guide_title());
}

QString ConfGuideNoiseReduction::_getContent() const {
  return textFrom(VoipABTestConfig::getReductionGuideText(_isEnglishLocal()), "content",
                  S().noise_reduction_guide_content());
}

// Rounds the sum up once, not each line: two lines of 13 pixel text at 1.1 make 28.6 and return
// 29.
double ConfGuideNoiseReduction::calculateTextHeight(const QString& text, const TextStyle& style,
                                                    double lineHeight) const {
  if (text.isEmpty()) return 0;
  const auto lines = linesOf(text, style.font, _getGuideWidth() - 24, kMaxLines);
  return std::ceil(lines.size() * style.font.pixelSize() * lineHeight);
}

// Also sets titleBlockHeight_, which buildCustomContent needs for its layout, so it must have run
// before the content is built.
double ConfGuideNoiseReduction::_getGuideHeight() {
  const double title = calculateTextHeight(_getTitle(), titleStyle(), kTitleLineHeight);
  titleBlockHeight_ = title + 20;
  // With a title of 29 and a content of 54, the guide is 147 high and the title block 49, which
  // leaves 98 for the lower panel.
  return title + calculateTextHeight(_getContent(), contentStyle(), kContentLineHeight) + 64;
}

QWidget* ConfGuideNoiseReduction::buildCustomContent(QWidget*) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("ConfGuideNoiseReduction"));
  const int w = static_cast<int>(popupWidth);
  const int h = static_cast<int>(popupHeight);
  box->setFixedSize(w, h);
  auto* title = new GuideLines(_getTitle(), titleStyle(), kTitleLineHeight, box);
  title->setObjectName(QStringLiteral("ConfGuideNoiseReductionTitle"));
  // The title block is the title's height plus 20, so the label ends up 2 pixels higher than its
  // text.
  title->setGeometry(12, 14, w - 24, static_cast<int>(titleBlockHeight_) - 18);
  auto* panel = new LowerPanel(gradientColors, borderRadius, box);
  panel->setObjectName(QStringLiteral("ConfGuideNoiseReductionPanel"));
  panel->setGeometry(0, static_cast<int>(titleBlockHeight_), w, h - static_cast<int>(titleBlockHeight_));
  auto* content = new GuideLines(_getContent(), contentStyle(), kContentLineHeight, panel);
  // The 13 and 24 are the button's bottom margin and height. A panel of 98 leaves 61 for a text of
  // 54, so the text ends above the button.
  content->setGeometry(12, 0, w - 24, panel->height() - 13 - 24);
  const int bw = static_cast<int>(setupButtonWidth());
  auto* button =
      new SetupButton(QString::fromStdString(S().noise_reduction_guide_button()), setup_, panel);
  button->setObjectName(QStringLiteral("ConfGuideNoiseReductionSetup"));
  // Placed from the right and bottom edges, so a wider English button grows to the left.
  button->setGeometry(w - 12 - bw, panel->height() - 13 - 24, bw, 24);
  return box;
}
