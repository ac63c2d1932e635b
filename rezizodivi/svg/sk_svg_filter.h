#pragma once
// Filters: the "filter" element builds a graph of image filters from its primitive children,
// in list order, carrying named results, the previous result, subregions and the working
// colour space (sRGB or linearRGB) from one primitive to the next.
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx/core/sk_t_lazy.h"
#include "platform/gfx/geom/sk_path_effect.h"
#include "rezizodivi/svg/sk_svg_node.h"

class SkSVGFeInputType {
 public:
  enum class Type { kSourceGraphic, kSourceAlpha, kBackgroundImage, kBackgroundAlpha, kFillPaint, kStrokePaint,
                    kFilterPrimitiveReference, kUnspecified };
  SkSVGFeInputType() = default;
  explicit SkSVGFeInputType(Type t) : type_(t) {}
  explicit SkSVGFeInputType(const SkString& name) : type_(Type::kFilterPrimitiveReference), id_(name) {}
  Type type() const { return type_; }
  const SkString& id() const { return id_; }
  // The six keywords as exact prefixes that must end the text; any other non-empty text is a
  // result name. False (out unchanged) for an empty text or a keyword followed by more.
  static bool Parse(const char* text, SkSVGFeInputType* out);

 private:
  Type type_ = Type::kUnspecified;
  SkString id_;
};

// The keyword of table, tried in order as an exact prefix, which must end the text.
template <typename E, size_t N>
bool SkSVGParseFilterKeyword(const char* text, const std::pair<const char*, E> (&table)[N], E* out) {
  for (const auto& [keyword, value] : table) {
    size_t n = std::char_traits<char>::length(keyword);
    if (std::strncmp(text, keyword, n) != 0) continue;
    if (text[n] != '\0') return false;
    *out = value;
    return true;
  }
  return false;
}

// Up to 20 numbers (a 21st is read and dropped); the text must end after them.
bool SkSVGParseColorMatrixValues(const char* text, std::vector<SkScalar>* out);

class SkSVGFilterContext {
 public:
  struct Result {
    sk_sp<SkImageFilter> filter;  // empty: the source graphic
    SkRect subregion;
    SkSVGColorspace colorspace;
  };

  SkSVGFilterContext(const SkRect& region, SkSVGObjectBoundingBoxUnits primitiveUnits)
      : region_(region), units_(primitiveUnits), previous_{nullptr, region, SkSVGColorspace::kSRGB} {}
  const SkRect& filterEffectsRegion() const { return region_; }
  const SkSVGObjectBoundingBoxUnits& primitiveUnits() const { return units_; }

  const SkRect& filterPrimitiveSubregion(const SkSVGFeInputType& input) const;
  void registerResult(const SkString& name, const sk_sp<SkImageFilter>& filter, const SkRect& subregion,
                      SkSVGColorspace cs);
  void setPreviousResult(const sk_sp<SkImageFilter>& filter, const SkRect& subregion, SkSVGColorspace cs);
  bool previousResultIsSourceGraphic() const { return !previous_.filter; }

  sk_sp<SkImageFilter> resolveInput(const SkSVGRenderContext& ctx, const SkSVGFeInputType& input) const;
  sk_sp<SkImageFilter> resolveInput(const SkSVGRenderContext& ctx, const SkSVGFeInputType& input,
                                    SkSVGColorspace target) const;
  SkSVGColorspace resolveInputColorspace(const SkSVGRenderContext& ctx, const SkSVGFeInputType& input) const;

 private:
  Result getInput(const SkSVGRenderContext& ctx, const SkSVGFeInputType& input) const;

  SkRect region_;
  SkSVGObjectBoundingBoxUnits units_;
  std::unordered_map<std::string, Result> results_;
  Result previous_;
};

class SkSVGFilter final : public SkSVGHiddenContainer {
 public:
  static sk_sp<SkSVGFilter> Make() { return sk_sp<SkSVGFilter>(new SkSVGFilter()); }
  bool parseAndSetAttribute(const char* name, const char* value) override;
  // The graph for the element being drawn with ctx; empty when no child is a primitive or the
  // last one produced nothing.
  sk_sp<SkImageFilter> buildFilterDAG(const SkSVGRenderContext& ctx) const;

 private:
  SkSVGFilter() : SkSVGHiddenContainer(SkSVGTag::kFilter) { units_.fType = SkSVGObjectBoundingBoxUnits::Type::kObjectBoundingBox; }
  SkSVGLength x_{-10, SkSVGLength::Unit::kPercentage}, y_{-10, SkSVGLength::Unit::kPercentage};
  SkSVGLength width_{120, SkSVGLength::Unit::kPercentage}, height_{120, SkSVGLength::Unit::kPercentage};
  SkSVGObjectBoundingBoxUnits units_;
  SkSVGObjectBoundingBoxUnits primitiveUnits_;
};

class SkSVGFe : public SkSVGHiddenContainer {
 public:
  // The twelve primitive kinds.
  static bool IsFilterEffect(SkSVGTag tag);

  bool parseAndSetAttribute(const char* name, const char* value) override;
  sk_sp<SkImageFilter> makeImageFilter(const SkSVGRenderContext& ctx, const SkSVGFilterContext& fctx) const {
    return onMakeImageFilter(ctx, fctx);
  }
  SkRect resolveFilterSubregion(const SkSVGRenderContext& ctx, const SkSVGFilterContext& fctx) const;
  virtual SkSVGColorspace resolveColorspace(const SkSVGRenderContext& ctx, const SkSVGFilterContext& fctx) const;
  // The primitive's own presentation attributes and transform, applied to ctx.
  void applyProperties(SkSVGRenderContext* ctx) const { onPrepareToRender(ctx); }
  virtual std::vector<SkSVGFeInputType> getInputs() const = 0;

  const SkSVGFeInputType& getIn() const { return in_; }
  const SkString& getResult() const { return result_; }

 protected:
  explicit SkSVGFe(SkSVGTag tag) : SkSVGHiddenContainer(tag) {}
  virtual sk_sp<SkImageFilter> onMakeImageFilter(const SkSVGRenderContext& ctx, const SkSVGFilterContext& fctx) const = 0;

 private:
  SkSVGFeInputType in_;
  SkString result_;
  SkTLazy<SkSVGLength> x_, y_, width_, height_;
};
