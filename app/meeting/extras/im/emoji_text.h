#pragma once
// Emoji codes in meeting text: "[" + name + "]" shows as the emoji's picture
// when the catalogue knows the code, else as the code itself. The chat
// input's span builder knows only these.
#include "app/meeting/extras/im/special_text.h"

class EmojiText : public SpecialText {
 public:
  static constexpr double kImageSize = 30;
  static constexpr double kImageSpace = 2;

  EmojiText(DCTextStyle style, int start)
      : SpecialText(QStringLiteral("["), QStringLiteral("]"), std::move(style), start) {}
  // The picture, whose text is the code, or the code as plain text.
  std::vector<DCInlinePiece> finishText() const override;
};

// The kind of inline view that an emoji picture is.
inline constexpr char kEmojiViewKind[] = "emoji_image";

class MySpecialTextFieldSpanBuilder : public SpecialTextSpanBuilder {
 public:
  std::unique_ptr<SpecialText> createSpecialText(const QString& flag, const DCTextStyle& style,
                                                 int index) const override;
};
