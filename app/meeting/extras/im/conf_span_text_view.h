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
  // The laid-out size at `maxWidth`.
  QSize sizeFor(int maxWidth) const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  DCRichText text_;
};
