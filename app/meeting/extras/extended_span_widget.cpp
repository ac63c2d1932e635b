/*
 * Turns a raw text span into styled runs once, in the constructor, and serves both display and
 * selection from those same runs. Display scales copies of their styles, while selection cuts
 * their text by position and takes no account of the scale.
 */
#include "app/meeting/extras/extended_span_widget.h"

#include <QString>
#include <QTextCharFormat>
#include <algorithm>

namespace {

QString withoutZeroWidth(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.remove(QChar(0x200B));
  return s;
}

}  // namespace

ExtendedSpanWidget::ExtendedSpanWidget(nlohmann::ordered_json dataMap, std::string key,
                                       RawTextSpan textSpan, std::string textAlign,
                                       double textScaleFactor)
    : key_(std::move(key)), align_(std::move(textAlign)), scale_(textScaleFactor) {
  pieces_ = _CustomRawTextSpanBuilder(std::move(textSpan), std::move(dataMap)).build(DCTextStyle{});
}

DCRichText ExtendedSpanWidget::content(double) {
  DCRichText rt;
  rt.align = align_;
  rt.id = key_;
  for (const auto& p : pieces_) {
    DCInlinePiece piece{p.actualText(), textStyleOf(p.style)};
    piece.style.fontSize *= scale_;
    piece.onTap = p.onTap;
    piece.textCursor = p.mouseCursor == Qt::IBeamCursor;
    // A run that names a cursor other than the I-beam gets the click cursor; a run that names none
    // gets neither.
    piece.clickCursor = p.mouseCursor.has_value() && !piece.textCursor;
    rt.pieces.push_back(std::move(piece));
  }
  if (!pieces_.empty()) rt.style = rt.pieces.front().style;
  return rt;
}

nlohmann::ordered_json ExtendedSpanWidget::selection(int start, int end) const {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  int at = 0;
  for (const auto& p : pieces_) {
    const QString text = withoutZeroWidth(p.actualText());
    // Positions run on across the runs: for "Hello" and "world", 3 to 7 gives "lo" from the first
    // and "wo" from the second.
    const int from = std::max(start, at), to = std::min(end, at + static_cast<int>(text.size()));
    if (from < to) {
      nlohmann::ordered_json run = p.info();
      run["text"] = text.mid(from - at, to - from).toStdString();
      out.push_back(std::move(run));
    }
    at += static_cast<int>(text.size());
  }
  return out;
}
