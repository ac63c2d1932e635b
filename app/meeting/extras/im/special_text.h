#pragma once
// Text fields that turn marked runs of their text into something else (an
// emoji code into its picture, a web address into a link). A span builder
// reads the text once from the start; at each character it may start a
// special text, which collects what follows until its end marker and then
// gives its pieces. A special text still open at the end of the text shows
// as the text it collected.
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "app/im/richtext/rich_text.h"

class SpecialText {
 public:
  // `start` is where the start marker begins in the whole text, in UTF-16
  // units: the current character's index less the marker's length plus one.
  SpecialText(QString startFlag, QString endFlag, DCTextStyle style, int start)
      : startFlag_(std::move(startFlag)),
        endFlag_(std::move(endFlag)),
        style_(std::move(style)),
        start_(start) {}
  virtual ~SpecialText() = default;

  // Adds one character after the start marker; true once the end marker
  // closes the element.
  bool append(QChar c);
  // The collected text between the markers.
  const QString& content() const { return content_; }
  // Start marker, content and end marker.
  QString toText() const { return startFlag_ + content_ + endFlag_; }
  // What an element that never closed shows: its marker and content.
  QString unclosedText() const { return startFlag_ + content_; }
  const DCTextStyle& style() const { return style_; }
  int start() const { return start_; }
  // The pieces of a closed element.
  virtual std::vector<DCInlinePiece> finishText() const = 0;

 protected:
  QString startFlag_, endFlag_;
  DCTextStyle style_;
  int start_;
  QString content_;
};

class SpecialTextSpanBuilder {
 public:
  virtual ~SpecialTextSpanBuilder() = default;
  // The element to start now that `flag` has been read (the text since the
  // last element, ending at the current character), or null. `index` is
  // the position of the current character in the whole text.
  virtual std::unique_ptr<SpecialText> createSpecialText(const QString& flag,
                                                         const DCTextStyle& style,
                                                         int index) const = 0;
  // The pieces of `text`: plain runs in `style` and the elements' pieces.
  std::vector<DCInlinePiece> build(const std::string& text, const DCTextStyle& style) const;
};

// True when `text` ends with `flag` (and neither is empty).
bool endsWithFlag(const QString& text, const QString& flag);
