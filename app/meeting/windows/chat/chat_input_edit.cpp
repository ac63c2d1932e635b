/*
 * Keeps emoji codes and their pictures in step inside a text edit. A change of the text fires
 * textChanged, whose first listener, showEmoji(), swaps known codes for image characters that
 * carry their code as a format property. textBetween() reverses that, and text() and copying go
 * through it, so a swap leaves the text that callers read unchanged. Typed, pasted and set text
 * take the same path, because each ends in textChanged.
 */
#include "app/meeting/windows/chat/chat_input_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "app/im/card_views/dc_view_node.h"
#include "app/meeting/extras/im/emoji_text.h"
#include "app/shell/controls/image_source.h"

namespace {

// Where a picture keeps the code it stands for.
constexpr int kCodeProperty = QTextFormat::UserProperty + 1;

bool isEmoji(const QTextCharFormat& format) {
  return format.isImageFormat() && format.hasProperty(kCodeProperty);
}

// Only the object character of a picture's format is the picture: text typed
// right after one can take its format too.
bool isPicture(const QTextCharFormat& format, QChar c) {
  // Both tests matter: a letter that inherited a picture's format fails the first, and an object
  // character without a stored code fails the second.
  return c == QChar::ObjectReplacementCharacter && isEmoji(format);
}

// The picture drawn at its size with the piece's space after it, twice as
// sharp as laid out.
QImage emojiImage(const QString& path, double width, double height, double pictureSide) {
  // For a side of 16 and a height of 20, the picture is rendered at 32 and the canvas is 40 high;
  // the top offset of 20 - 16 = 4 is half of the spare 8, which centres it.
  const QImage picture = renderImageFile(path, QSize(static_cast<int>(pictureSide * 2),
                                                     static_cast<int>(pictureSide * 2)));
  // A null result tells showEmoji() to leave the code as text.
  if (picture.isNull()) return {};
  QImage out(static_cast<int>(std::ceil(width * 2)), static_cast<int>(std::ceil(height * 2)),
             QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(0, (height - pictureSide), pictureSide * 2, pictureSide * 2), picture);
  return out;
}

}  // namespace

ChatInputEdit::ChatInputEdit(std::function<void()> onSubmit, QWidget* parent)
    : QTextEdit(parent), onSubmit_(std::move(onSubmit)) {
  setAcceptRichText(false);
  // First of the document's listeners: the page reads the text once the
  // codes have turned into pictures.
  connect(this, &QTextEdit::textChanged, this, [this] { showEmoji(); });
  // Text typed after a picture is plain text, not in the picture's format.
  connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
    if (isEmoji(textCursor().charFormat())) setCurrentCharFormat(QTextCharFormat());
  });
}

// characterCount() includes the last block's separator, so the half-open range reaches past the
// last typed character.
QString ChatInputEdit::text() const { return textBetween(0, document()->characterCount()); }

// Setting plain text fires textChanged, so the codes are swapped by the listener and not here.
void ChatInputEdit::setText(const QString& text) { setPlainText(text); }

int ChatInputEdit::emojiCount() const {
  int count = 0;
  // Counted by character, not by fragment: equal emoji side by side have the same format and can
  // share one fragment.
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      for (QChar c : it.fragment().text()) count += isPicture(it.fragment().charFormat(), c);
  return count;
}

double ChatInputEdit::linesHeight(int maxLines) const {
  // Laid out now, not at the next paint.
  (void)document()->documentLayout()->documentSize();
  double height = 0;
  int lines = 0;
  // The limit spans blocks: with maxLines 4, a paragraph of three laid-out lines and one of two
  // add up to three lines plus one.
  for (QTextBlock block = document()->begin(); block.isValid() && lines < maxLines;
       block = block.next()) {
    const QTextLayout* layout = block.layout();
    for (int i = 0; layout && i < layout->lineCount() && lines < maxLines; ++i, ++lines)
      height += layout->lineAt(i).height();
  }
  return height;
}

// Covers positions from `from` up to but not including `to`. For "ab", a line break and "cd", the
// range 1 to 4 gives "b", a line break and "c".
QString ChatInputEdit::textBetween(int from, int to) const {
  QString out;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    if (block.position() >= to) break;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const int start = std::max(from, fragment.position());
      const int end = std::min(to, fragment.position() + fragment.length());
      if (start >= end) continue;
      const QTextCharFormat format = fragment.charFormat();
      const QString code = format.property(kCodeProperty).toString();
      for (QChar c : fragment.text().mid(start - fragment.position(), end - start)) {
        if (isPicture(format, c)) {
          out += code;
        } else {
          out += c;
        }
      }
    }
    // A block's length counts its separator, which is therefore its last position. The last block
    // has no successor and adds no line break.
    const int separator = block.position() + block.length() - 1;
    if (block.next().isValid() && separator >= from && separator < to) out += QLatin1Char('\n');
  }
  return out;
}

void ChatInputEdit::showEmoji() {
  // insertImage() below fires textChanged again and so re-enters this method; the flag stops that
  // inner run while the outer search goes on.
  if (showing_) return;
  showing_ = true;
  // Brackets cannot occur inside a code, so "[[smile]" matches only the inner "[smile]".
  static const QRegularExpression kCode(QStringLiteral("\\[[^\\[\\]]+\\]"));
  QTextCursor found(document());
  for (;;) {
    // The search resumes behind the previous selection, so a `continue` below steps past that code
    // instead of finding it for ever.
    found = document()->find(kCode, found);
    if (found.isNull()) break;
    const QString code = found.selectedText();
    const auto pieces = MySpecialTextFieldSpanBuilder().build(code.toStdString(), DCTextStyle{});
    // Only text that the builder turns into exactly one emoji view is swapped; other bracketed
    // text stays as typed.
    if (pieces.size() != 1 || !pieces[0].view || pieces[0].view->kind != kEmojiViewKind) continue;
    const DCInlinePiece& piece = pieces[0];
    const QString path = resolveImagePath(QString::fromStdString(piece.view->imagePath));
    const QString name = QStringLiteral("emoji:") + path;
    // The picture is stored once per path, and repeats of the same emoji refer to it by name.
    if (document()->resource(QTextDocument::ImageResource, QUrl(name)).isNull()) {
      const QImage image = emojiImage(path, piece.viewWidth, piece.viewHeight,
                                      piece.view->width.value_or(piece.viewHeight));
      if (image.isNull()) continue;
      document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    }
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(piece.viewWidth);
    format.setHeight(piece.viewHeight);
    format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    // textBetween() reads this back; without it the picture would have no text to send or copy.
    format.setProperty(kCodeProperty, code);
    // Replaces the code; the user's cursor keeps its place around it.
    found.insertImage(format);
  }
  showing_ = false;
}

void ChatInputEdit::keyPressEvent(QKeyEvent* event) {
  // Return and the keypad's Enter both submit, whatever modifiers are held. Not calling the base
  // class is what keeps a line break out.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    onSubmit_();
    return;
  }
  QTextEdit::keyPressEvent(event);
}

QMimeData* ChatInputEdit::createMimeDataFromSelection() const {
  // A copy carries the codes, so that a paste shows the pictures again.
  auto* data = new QMimeData;
  const QTextCursor cursor = textCursor();
  data->setText(textBetween(cursor.selectionStart(), cursor.selectionEnd()));
  return data;
}

// Decides on text alone, in line with insertFromMimeData(), which takes nothing else.
bool ChatInputEdit::canInsertFromMimeData(const QMimeData* source) const {
  return source->hasText();
}

void ChatInputEdit::insertFromMimeData(const QMimeData* source) {
  // Only the text: pasted pictures or formats have no code to send.
  if (source->hasText()) textCursor().insertText(source->text());
}

void ChatInputEdit::setHint(const QString& hint, const QFont& font, const QColor& color) {
  hint_ = hint;
  hintFont_ = font;
  hintColor_ = color;
  // The hint is painted on the viewport, so that is the widget to repaint.
  viewport()->update();
}

void ChatInputEdit::paintEvent(QPaintEvent* event) {
  QTextEdit::paintEvent(event);
  // A lone picture is a character of the document, so it hides the hint as typed text does.
  if (hint_.isEmpty() || !document()->isEmpty()) return;
  QPainter p(viewport());
  p.setFont(hintFont_);
  p.setPen(hintColor_);
  const double margin = document()->documentMargin();
  // Inset by the document's margin, so that the hint starts where the first typed character would.
  const QRectF box = QRectF(viewport()->rect()).adjusted(margin, margin, -margin, -margin);
  p.drawText(box, Qt::AlignLeft | Qt::AlignTop,
             QFontMetricsF(hintFont_).elidedText(hint_, Qt::ElideRight, box.width()));
}
