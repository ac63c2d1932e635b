/*
 * Cuts a label's text into sentences once, at construction, and turns them into rich text anew for
 * every width content() is asked for. A folding label hands its pieces to one DCExpandableRichText
 * that is kept between calls; any other label gets a plain DCRichText bounded by its line limit.
 * The static helpers at the end build the one-line date text and share no state with the label.
 */
#include "app/im/cards/dc_label_dynamic.h"

#include <QFont>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "app/im/cards/text_link_util.h"
#include "app/im/richtext/dc_expandable_rich_text.h"
#include "app/im/richtext/typewriter_text.h"

DCLabelDynamic::DCLabelDynamic(LabelDynamicArgs args) : a_(std::move(args)) {
  sentences_ = TextLinkUtil::instance().getLinkUrl(a_.text);
}

bool DCLabelDynamic::noLink() const { return TextLinkPieces::noLink(sentences_); }

// Counts 16 for every transformed link with a non-empty icon, so two such links in a width of 300
// leave 268 for the folding text.
double DCLabelDynamic::buildWidgetSpanWidth() const {
  double width = 0;
  for (const auto& s : sentences_) {
    if (s.hasTransformed && s.icon && !s.icon->empty()) width += 16;
  }
  return width;
}

// Runs loadTextLink on each call, before the pieces are built. The measuring in content() calls
// build directly and so doesn't load a second time.
std::vector<DCInlinePiece> DCLabelDynamic::pieces(bool withIcons) {
  TextLinkPieces::loadTextLink(sentences_);
  return TextLinkPieces::build(sentences_, a_.textStyle, a_.cardLogic, withIcons);
}

std::string DCLabelDynamic::ProcessEllipsis(const std::string& text, const DCTextStyle& style,
                                            int maxLines, double width) {
  // Text without a line break is returned untouched, and its line limit is left to the layout.
  if (style.fontSize <= 0 || text.find_first_of("\r\n") == std::string::npos) return text;
  if (DCRichTextLayout::lineCount(text, style, width) <= maxLines) return text;
  QString normalised = QString::fromStdString(text);
  // The pair goes first: replacing a lone "\r" before it would turn "\r\n" into two breaks and add
  // an empty paragraph.
  normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normalised.replace(QChar('\r'), QChar('\n'));
  const QStringList paragraphs = normalised.split(QChar('\n'));
  if (paragraphs.size() < 2) return text;
  std::string out;
  int sum = 0;
  for (qsizetype i = 0; i < paragraphs.size(); ++i) {
    const std::string p = paragraphs[i].toStdString();
    sum += DCRichTextLayout::lineCount(p, style, width);
    const bool last = i == paragraphs.size() - 1;
    // With maxLines 3 and paragraphs of 2, 1 and 4 lines, the sum reaches 3 at the second one,
    // which gets the ellipsis while the third is dropped. When only the last paragraph reaches the
    // limit, no ellipsis is added here.
    if (sum >= maxLines && !last) return out + p + "\u2026";
    out += p;
    if (!last) out += "\n";
  }
  return out;
}

DCRichText DCLabelDynamic::content(double width) {
  if (a_.autoFold) {
    std::vector<DCInlinePiece> shown =
        noLink() ? std::vector<DCInlinePiece>{{a_.text, a_.textStyle}} : pieces(true);
    if (!fold_) {
      // Created on the first call only; later calls just replace its spans, so the object and its
      // callback stay the same.
      fold_ = std::make_shared<DCExpandableRichText>(a_.cardId, a_.draftKey, shown, a_.textStyle,
                                                     a_.foldType, a_.textAlign, a_.unfoldText,
                                                     a_.foldText, a_.maxLines);
      fold_->shareFolded(a_.folded);
      fold_->changed = [this] { notifyChanged(); };
    } else {
      fold_->setSpans(shown);
    }
    // Measured without the icons of titled links, in the width they leave.
    fold_->setMeasureSpans(noLink() ? shown
                                    : TextLinkPieces::build(sentences_, a_.textStyle, a_.cardLogic,
                                                            /*withIcons=*/false));
    return fold_->content(std::max(1.0, width - buildWidgetSpanWidth()));
  }
  DCRichText rt;
  rt.style = a_.textStyle;
  rt.align = a_.textAlign;
  rt.maxLines = a_.maxLines;
  rt.clip = a_.clip;
  rt.id = a_.draftKey;
  if (noLink()) {
    rt.pieces.push_back({ProcessEllipsis(a_.text, a_.textStyle, a_.maxLines, width), a_.textStyle});
  } else {
    rt.pieces = pieces(true);
  }
  return rt;
}

std::string OverflowTextWidget::convertDateStringToMonthDay(const std::string& text) {
  static const QRegularExpression date(
      QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}(:\\d{2})?)?$"));
  const QString t = QString::fromStdString(text);
  // Checks the shape, not the calendar; a match has exactly two hyphens, so "2024-05-06 10:30:15"
  // splits into three parts and becomes "05-06 10:30:15".
  if (!date.match(t).hasMatch()) return text;
  QStringList parts = t.split(QChar('-'));
  parts.removeFirst();
  return parts.join(QChar('-')).toStdString();
}

DCRichText OverflowTextWidget::build(const std::string& text, double fontSize, bool enabled,
                                     bool isPlaceholder, double width) {
  DCRichText rt;
  rt.style.fontSize = fontSize;
  rt.style.color = isPlaceholder || !enabled ? kPlaceholderColor : kValueColor;
  rt.maxLines = 1;
  std::string shown = text;
  // The test is made on the full text; the shortened one isn't measured again, and text that is no
  // date stays whole on its single line.
  if (TextUtils::isEllipsisAccordingConstraints(width, text, rt.style.font()))
    shown = convertDateStringToMonthDay(text);
  rt.pieces.push_back({shown, rt.style});
  return rt;
}
