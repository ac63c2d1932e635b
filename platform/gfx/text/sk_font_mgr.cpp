/*
 * Turns requests for a family, style or character into typefaces by querying fontconfig and
 * remembering the answers. Styles are converted to fontconfig's scales, put into a search pattern,
 * and the matched file and index lead to a face shared by both kinds of lookup. A style lookup
 * takes fontconfig's single best match, while a character lookup walks a sorted candidate list
 * until a font covers the character. One mutex guards the caches, and both lookups hold it from
 * start to finish.
 */
#include "platform/gfx/text/sk_font_mgr.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VELACORD_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELACORD_LSAN 1
#endif
#endif
#ifdef VELACORD_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Fontconfig loses a few blocks while it reads its configuration, once a process; they are not
// ours to free, so leak checkers are told to ignore what loading allocates.
void loadFontconfig() {
#ifdef VELACORD_LSAN
  // Disabling applies to the calling thread and must be paired with the enable below, or later
  // leaks on this thread would go unreported.
  __lsan_disable();
#endif
  FcInit();
#ifdef VELACORD_LSAN
  __lsan_enable();
#endif
}

// Out-of-range weights are clamped before conversion: 0 becomes 1 and 1200 becomes 1000.
int fcWeight(int weight) { return FcWeightFromOpenType(std::min(std::max(weight, 1), 1000)); }

int fcWidth(int width) {
  static const int kWidths[] = {FC_WIDTH_ULTRACONDENSED, FC_WIDTH_EXTRACONDENSED, FC_WIDTH_CONDENSED,
                                FC_WIDTH_SEMICONDENSED,  FC_WIDTH_NORMAL,         FC_WIDTH_SEMIEXPANDED,
                                FC_WIDTH_EXPANDED,       FC_WIDTH_EXTRAEXPANDED,  FC_WIDTH_ULTRAEXPANDED};
  // Widths run from 1 to 9 and index the table from zero, so 5 reads entry 4, the normal width; 0
  // is treated as 1 and 12 as 9.
  return kWidths[std::min(std::max(width, 1), 9) - 1];
}

int fcSlant(SkFontStyle::Slant s) {
  return s == SkFontStyle::kItalic_Slant ? FC_SLANT_ITALIC : s == SkFontStyle::kOblique_Slant ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN;
}

using Key = std::tuple<std::string, int, int, int>;

class FontconfigMgr final : public SkFontMgr {
 public:
  FontconfigMgr() { loadFontconfig(); }

  sk_sp<SkTypeface> legacyMakeTypeface(const char family[], SkFontStyle style) const override {
    std::lock_guard lock(lock_);
    // A null family and an empty one share a key, which is sound because makePattern leaves the
    // family out for both.
    Key key{family ? family : "", style.weight(), style.width(), int(style.slant())};
    auto it = matches_.find(key);
    if (it != matches_.end()) return it->second;
    FcPattern* pattern = makePattern(family, style);
    // Fontconfig expects both substitutions before matching: the first applies the configuration's
    // rules and aliases, the second fills in properties still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    sk_sp<SkTypeface> face = match ? faceOf(match) : nullptr;
    // Destroyed only after faceOf, which reads the file name out of this pattern.
    if (match) FcPatternDestroy(match);
    // A null face is stored as well, so a failed lookup is not repeated.
    matches_[key] = face;
    return face;
  }

  sk_sp<SkTypeface> matchFamilyStyleCharacter(const char family[], const SkFontStyle& style, const char*[], int,
                                              SkUnichar character) const override {
    std::lock_guard lock(lock_);
    Key key{family ? family : "", style.weight(), style.width(), int(style.slant())};
    auto found = fallback_.find({key, character});
    if (found != fallback_.end()) return found->second;
    // One sorted list per family and style; each character then only tests the charsets.
    auto& candidates = sorted_[key];
    if (!candidates.loaded) {
      // Set before sorting, so a sort that yields nothing is not tried again for this key.
      candidates.loaded = true;
      FcPattern* pattern = makePattern(family, style);
      FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
      FcDefaultSubstitute(pattern);
      FcResult result;
      // FcTrue trims fonts that add no characters beyond those earlier in the list, which shortens
      // the scan. The set stays in sorted_ for later characters.
      candidates.set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
      FcPatternDestroy(pattern);
    }
    sk_sp<SkTypeface> face;
    // Ends at the first covering font whose file also loads; if faceOf returns null, the next
    // candidate is tried.
    for (int i = 0; candidates.set && i < candidates.set->nfont && !face; ++i) {
      FcCharSet* charset = nullptr;
      if (FcPatternGetCharSet(candidates.set->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch) continue;
      if (!FcCharSetHasChar(charset, FcChar32(character))) continue;
      face = faceOf(candidates.set->fonts[i]);
    }
    // Past 65536 entries new answers are no longer stored; such characters still resolve, by
    // scanning the candidates again.
    if (fallback_.size() < 65536) fallback_[{key, character}] = face;
    return face;
  }

 private:
  struct Sorted {
    bool loaded = false;
    FcFontSet* set = nullptr;
  };

  // The caller owns the returned pattern and must destroy it.
  static FcPattern* makePattern(const char family[], const SkFontStyle& style) {
    FcPattern* p = FcPatternCreate();
    if (family && *family) FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(p, FC_WEIGHT, fcWeight(style.weight()));
    FcPatternAddInteger(p, FC_WIDTH, fcWidth(style.width()));
    FcPatternAddInteger(p, FC_SLANT, fcSlant(style.slant()));
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    return p;
  }

  // The face of a matched pattern, one object per file and index.
  sk_sp<SkTypeface> faceOf(FcPattern* match) const {
    // Callers must hold lock_, since faces_ is read and changed here. Sharing one object also lets
    // splitByFace in the shaper compare faces by pointer.
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || !file) return nullptr;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    std::pair<std::string, int> fileKey{reinterpret_cast<const char*>(file), index};
    auto it = faces_.find(fileKey);
    if (it != faces_.end()) return it->second;
    sk_sp<SkTypeface> face = SkTypeface::MakeFromFile(fileKey.first.c_str(), index);
    faces_[fileKey] = face;
    return face;
  }

  // Guards the four maps below; they are mutable because the lookups that fill them are const.
  mutable std::mutex lock_;
  mutable std::map<Key, sk_sp<SkTypeface>> matches_;
  mutable std::map<std::pair<std::string, int>, sk_sp<SkTypeface>> faces_;
  mutable std::map<Key, Sorted> sorted_;
  mutable std::map<std::pair<Key, SkUnichar>, sk_sp<SkTypeface>> fallback_;
};

}  // namespace

sk_sp<SkFontMgr> SkFontMgr::RefDefault() {
  static SkFontMgr* instance = new FontconfigMgr();  // process-wide, never freed
  // Adds a reference for the caller, so releasing it leaves the instance's own reference in place.
  return sk_ref_sp(instance);
}

sk_sp<SkTypeface> SkFontMgr::makeFromFile(const char path[], int index) const { return SkTypeface::MakeFromFile(path, index); }
