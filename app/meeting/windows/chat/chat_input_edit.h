#pragma once
// The chat window's input: plain text in which every "[name]" code of a
// known emoji shows as the emoji's picture (MySpecialTextFieldSpanBuilder).
// The text it gives, copies and limits is the text with its codes; a picture
// is one character of the document, so cursor positions count it as one.
#include <QTextEdit>
#include <functional>

class ChatInputEdit : public QTextEdit {
 public:
  // `onSubmit` runs on Enter, which breaks no line.
  ChatInputEdit(std::function<void()> onSubmit, QWidget* parent);

  // The text with each picture written as its code.
  QString text() const;
  // Replaces the text; codes of known emoji show as pictures.
  void setText(const QString& text);
  // The number of emoji pictures shown.
  int emojiCount() const;
  // The height of the first `maxLines` laid-out lines at the input's width.
  double linesHeight(int maxLines) const;
  // Shows the codes of known emoji that are still text as their pictures,
  // e.g. once the emoji catalogue has loaded.
  void showEmoji();
  // The hint shown while the input is empty, in a font of its own (the
  // text's font is not the hint's).
  void setHint(const QString& hint, const QFont& font, const QColor& color);
  const QString& hint() const { return hint_; }
  const QFont& hintFont() const { return hintFont_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  QMimeData* createMimeDataFromSelection() const override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  // The codes of the pictures between two document positions, as text.
  QString textBetween(int from, int to) const;

  std::function<void()> onSubmit_;
  bool showing_ = false;
  QString hint_;
  QFont hintFont_;
  QColor hintColor_;
};
