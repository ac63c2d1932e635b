#pragma once
// A meeting text of styled runs, emoji pictures and links, laid out into
// the width it is given: a tap on a link runs it, the pointer shows a hand
// over it.
#include <QWidget>

#include "app/im/richtext/rich_text.h"

class ConfSpanTextView : public QWidget {
 public:
  explicit ConfSpanTextView(DCRichText text, QWidget* parent = nullptr);

  const DCRichText& text() const { return text_; }
  // Selectable text: a drag of the primary button selects, the copy key
  // copies the selection (inline views by their selection text).
  void setSelectable(bool selectable);
  bool selectable() const { return selectable_; }
  std::string selectedText() const;
  // The laid-out size at `maxWidth`.
  QSize sizeFor(int maxWidth) const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  DCRichText text_;
  bool selectable_ = false;
  // The selection runs from `anchor_` to `cursor_` (positions of the shown text).
  int anchor_ = 0;
  int cursor_ = 0;
  bool selecting_ = false;
};
