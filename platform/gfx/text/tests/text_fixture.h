#pragma once
// The fonts the text tests name: DejaVu Sans (fonts-dejavu-core) and Noto Sans CJK
// (fonts-noto-cjk), both in the setup.
#include "platform/gfx/text/sk_font.h"

namespace texttest {

inline sk_sp<SkTypeface> dejaVu() { return SkFontMgr::RefDefault()->legacyMakeTypeface("DejaVu Sans", SkFontStyle()); }
inline sk_sp<SkTypeface> notoCjk() {
  return SkFontMgr::RefDefault()->legacyMakeTypeface("Noto Sans CJK SC", SkFontStyle());
}
inline SkString family(const sk_sp<SkTypeface>& tf) {
  SkString s;
  if (tf) tf->getFamilyName(&s);
  return s;
}

}  // namespace texttest
