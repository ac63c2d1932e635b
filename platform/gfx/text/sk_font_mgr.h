#pragma once
// Font managers: typefaces by family and style, and fallback faces for characters a face lacks.
// The default manager asks fontconfig, so the fonts are the machine's installed ones.
#include "platform/gfx/text/sk_typeface.h"

class SkFontMgr : public SkRefCnt {
 public:
  // The process's fontconfig manager; never null.
  static sk_sp<SkFontMgr> RefDefault();

  // The face fontconfig matches best for the family (null for its default family) and style;
  // null only when no font is installed at all.
  virtual sk_sp<SkTypeface> legacyMakeTypeface(const char familyName[], SkFontStyle style) const = 0;
  // A face near the family and style that has a glyph for the character; null when none has.
  virtual sk_sp<SkTypeface> matchFamilyStyleCharacter(const char familyName[], const SkFontStyle& style,
                                                      const char* bcp47[], int bcp47Count, SkUnichar character) const = 0;
  virtual sk_sp<SkTypeface> makeFromFile(const char path[], int index = 0) const;
};
