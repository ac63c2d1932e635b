#pragma once
// The span builder of meeting chat text: emoji codes from "[" and web
// addresses from "http" up to four blanks.
#include "app/meeting/extras/im/special_text.h"

class ConfLinkFieldSpanBuilder : public SpecialTextSpanBuilder {
 public:
  std::unique_ptr<SpecialText> createSpecialText(const QString& flag, const DCTextStyle& style,
                                                 int index) const override;
};
