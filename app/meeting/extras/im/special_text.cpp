/*
 * Scans a text once, gathering plain characters in a buffer until a subclass recognises a start
 * marker at the buffer's end, then feeding characters to that element until it closes.
 */
#include "app/meeting/extras/im/special_text.h"

namespace {

void addPlain(std::vector<DCInlinePiece>& out, const QString& text, const DCTextStyle& style) {
  if (text.isEmpty()) return;
  DCInlinePiece piece;
  piece.text = text.toStdString();
  piece.style = style;
  out.push_back(std::move(piece));
}

}  // namespace

bool endsWithFlag(const QString& text, const QString& flag) {
  return !text.isEmpty() && !flag.isEmpty() && text.endsWith(flag);
}

bool SpecialText::append(QChar c) {
  content_.append(c);
  // Tested after each character, so the element closes at the first end marker; chopping it leaves
  // only the text between the markers.
  if (!content_.endsWith(endFlag_)) return false;
  content_.chop(endFlag_.size());
  return true;
}

std::vector<DCInlinePiece> SpecialTextSpanBuilder::build(const std::string& text,
                                                         const DCTextStyle& style) const {
  // Invalid UTF-8 from a peer reads as replacement characters.
  const QString all = QString::fromStdString(text);
  std::vector<DCInlinePiece> out;
  QString flag;
  std::unique_ptr<SpecialText> open;
  for (int i = 0; i < all.size(); ++i) {
    const QChar c = all.at(i);
    if (open) {
      if (open->append(c)) {
        auto pieces = open->finishText();
        out.insert(out.end(), std::make_move_iterator(pieces.begin()),
                   std::make_move_iterator(pieces.end()));
        open.reset();
      }
      // Start markers inside an open element are not looked for; they are part of its content.
      continue;
    }
    flag.append(c);
    if (auto started = createSpecialText(flag, style, i)) {
      // The start marker belongs to the element, the text before it stays.
      const int markerLength = i - started->start() + 1;
      addPlain(out, flag.left(flag.size() - markerLength), style);
      flag.clear();
      open = std::move(started);
    }
  }
  // At most one of these two calls adds a piece, because the buffer is emptied when an element
  // opens.
  if (open) addPlain(out, open->unclosedText(), style);
  addPlain(out, flag, style);
  return out;
}
