/*
 * Turns a closed "[name]" code into one inline piece, a picture if the catalogue has a PNG for it,
 * else the code in the surrounding style.
 */
#include "app/meeting/extras/im/emoji_text.h"

#include "app/im/card_views/dc_view_node.h"
#include "app/services/emotions_manager.h"

std::vector<DCInlinePiece> EmojiText::finishText() const {
  const std::string code = toText().toStdString();
  DCInlinePiece piece;
  const auto item = EmotionsManager::instance().fetchEmotionItemWithName(code);
  if (!item || item->iconPng.value_or("").empty()) {
    piece.text = code;
    piece.style = style_;
    return {std::move(piece)};
  }
  auto view = std::make_shared<DCViewNode>();
  view->kind = kEmojiViewKind;
  view->imagePath = *item->iconPng;
  view->imageFit = "contain";
  view->width = kImageSize;
  view->height = kImageSize;
  view->margins.right = kImageSpace;
  piece.view = std::move(view);
  // The slot is 32 wide: the 30 wide picture and the 2 wide margin that separates it from what
  // follows.
  piece.viewWidth = kImageSize + kImageSpace;
  piece.viewHeight = kImageSize;
  piece.style = style_;
  // A picture has no text of its own; this is what selecting and copying it yields.
  piece.selectionText = code;
  return {std::move(piece)};
}

std::unique_ptr<SpecialText> MySpecialTextFieldSpanBuilder::createSpecialText(
    const QString& flag, const DCTextStyle& style, int index) const {
  if (endsWithFlag(flag, QStringLiteral("["))) return std::make_unique<EmojiText>(style, index);
  return nullptr;
}
