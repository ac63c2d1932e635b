/*
 * Chooses which element starts at the current character; SpecialTextSpanBuilder::build asks it
 * after each character read outside an element.
 */
#include "app/meeting/extras/im/conf_link_field_span_builder.h"

#include "app/meeting/extras/im/emoji_text.h"
#include "app/meeting/extras/im/name_text.h"

std::unique_ptr<SpecialText> ConfLinkFieldSpanBuilder::createSpecialText(const QString& flag,
                                                                         const DCTextStyle& style,
                                                                         int index) const {
  if (endsWithFlag(flag, QStringLiteral("["))) return std::make_unique<EmojiText>(style, index);
  const QString http = QString::fromLatin1(NameText::kStartFlag);
  // The index is that of the "p": in "see http" it is 7, so the link starts at 4.
  if (endsWithFlag(flag, http)) return std::make_unique<NameText>(style, index - (http.size() - 1));
  return nullptr;
}
