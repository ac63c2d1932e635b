#pragma once
// SVG text: "text", "tspan", "textPath" and the character data in them. A text context
// shapes the fragments into chunks (a new chunk at every absolute x or y), places every glyph
// by its own rotation-scale transform (dx, dy and rotate; text-anchor shifts each chunk; on a
// path each glyph sits where its centre falls) and hands each run to a callback that draws
// it, measures it or turns it into outlines. Text never wraps.
#include <functional>
#include <optional>
#include <vector>

#include "platform/gfx/geom/sk_contour_measure.h"
#include "platform/gfx/geom/sk_paint.h"
#include "platform/gfx/text/sk_shaper.h"
#include "platform/gfx/text/sk_text_blob.h"
#include "rezizodivi/svg/sk_svg_node.h"

class SkSVGTextContext;

enum class SkSVGXmlSpace { kDefault = 0, kPreserve = 1 };

class SkSVGTextFragment : public SkSVGTransformableNode {
 public:
  virtual void onShapeText(const SkSVGRenderContext& ctx, SkSVGTextContext* tctx, SkSVGXmlSpace xs) const = 0;
  // The fragment's presentation attributes and transform, applied to ctx before it is shaped.
  bool prepareForShaping(SkSVGRenderContext* ctx) const { return onPrepareToRender(ctx); }

 protected:
  explicit SkSVGTextFragment(SkSVGTag tag) : SkSVGTransformableNode(tag) {}
  void onRender(const SkSVGRenderContext&) const override {}
  SkPath onAsPath(const SkSVGRenderContext&) const override { return SkPath(); }
};

class SkSVGTextContainer : public SkSVGTextFragment {
 public:
  // The presentation attributes, then "x", "y", "dx", "dy" (length lists), "rotate" (number
  // list) and "xml:space" ("default" or "preserve").
  bool parseAndSetAttribute(const char* name, const char* value) override;
  // Keeps character data, text paths and tspans; drops anything else, nested "text" too.
  void appendChild(const sk_sp<SkSVGNode>& node) override;
  void onShapeText(const SkSVGRenderContext& ctx, SkSVGTextContext* tctx, SkSVGXmlSpace xs) const override;

  const std::vector<SkSVGLength>& getX() const { return x_; }
  const std::vector<SkSVGLength>& getY() const { return y_; }
  const std::vector<SkSVGLength>& getDx() const { return dx_; }
  const std::vector<SkSVGLength>& getDy() const { return dy_; }
  const std::vector<SkScalar>& getRotate() const { return rotate_; }
  SkSVGXmlSpace getXmlSpace() const { return xmlSpace_; }
  const std::vector<sk_sp<SkSVGTextFragment>>& fragments() const { return children_; }

 protected:
  explicit SkSVGTextContainer(SkSVGTag tag) : SkSVGTextFragment(tag) {}

 private:
  std::vector<SkSVGLength> x_, y_, dx_, dy_;
  std::vector<SkScalar> rotate_;
  SkSVGXmlSpace xmlSpace_ = SkSVGXmlSpace::kDefault;
  std::vector<sk_sp<SkSVGTextFragment>> children_;
};

class SkSVGText final : public SkSVGTextContainer {
 public:
  static sk_sp<SkSVGText> Make() { return sk_sp<SkSVGText>(new SkSVGText()); }

 protected:
  void onRender(const SkSVGRenderContext& ctx) const override;
  SkPath onAsPath(const SkSVGRenderContext& ctx) const override;
  SkRect onObjectBoundingBox(const SkSVGRenderContext& ctx) const override;

 private:
  SkSVGText() : SkSVGTextContainer(SkSVGTag::kText) {}
};

class SkSVGTSpan final : public SkSVGTextContainer {
 public:
  static sk_sp<SkSVGTSpan> Make() { return sk_sp<SkSVGTSpan>(new SkSVGTSpan()); }

 private:
  SkSVGTSpan() : SkSVGTextContainer(SkSVGTag::kTSpan) {}
};

class SkSVGTextPath final : public SkSVGTextContainer {
 public:
  static sk_sp<SkSVGTextPath> Make() { return sk_sp<SkSVGTextPath>(new SkSVGTextPath()); }
  bool parseAndSetAttribute(const char* name, const char* value) override;
  // Shapes its content along the referenced path in a text context of its own.
  void onShapeText(const SkSVGRenderContext& ctx, SkSVGTextContext* tctx, SkSVGXmlSpace xs) const override;
  const SkSVGIRI& getHref() const { return href_; }
  const SkSVGLength& getStartOffset() const { return startOffset_; }

 private:
  SkSVGTextPath() : SkSVGTextContainer(SkSVGTag::kTextPath) {}
  SkSVGIRI href_;
  SkSVGLength startOffset_{0};
};

class SkSVGTextLiteral final : public SkSVGTextFragment {
 public:
  static sk_sp<SkSVGTextLiteral> Make() { return sk_sp<SkSVGTextLiteral>(new SkSVGTextLiteral()); }
  void setText(const SkString& text) { text_ = text; }
  const SkString& getText() const { return text_; }
  void appendChild(const sk_sp<SkSVGNode>&) override {}
  void onShapeText(const SkSVGRenderContext& ctx, SkSVGTextContext* tctx, SkSVGXmlSpace xs) const override;

 private:
  SkSVGTextLiteral() : SkSVGTextFragment(SkSVGTag::kTextLiteral) {}
  SkString text_;
};

class SkSVGTextContext final : SkShaper::RunHandler {
 public:
  using ShapedTextCallback = std::function<void(const SkSVGRenderContext&, const sk_sp<SkTextBlob>&, const SkPaint*,
                                                const SkPaint*)>;
  struct PositionAdjustment {
    SkVector offset{0, 0};
    float rotation = 0;
  };
  struct PosAttrs {  // +infinity when absent
    float x = INFINITY, y = INFINITY, dx = INFINITY, dy = INFINITY, rotate = INFINITY;
    bool implicitRotate = false;
  };

  class ScopedPosResolver {
   public:
    ScopedPosResolver(const SkSVGTextContainer& container, const SkSVGLengthContext& lctx, SkSVGTextContext* tctx,
                      size_t charIndexOffset);
    ~ScopedPosResolver();
    ScopedPosResolver(const ScopedPosResolver&) = delete;
    ScopedPosResolver& operator=(const ScopedPosResolver&) = delete;
    PosAttrs resolve(size_t charIndex);

   private:
    SkSVGTextContext* tctx_;
    ScopedPosResolver* parent_;
    size_t offset_;
    std::vector<float> x_, y_, dx_, dy_;
    const std::vector<SkScalar>& rotate_;
    size_t lastPosIndex_ = SIZE_MAX;
  };

  // In a text path, the path comes from textPath's reference.
  SkSVGTextContext(const SkSVGRenderContext& ctx, ShapedTextCallback callback, const SkSVGTextPath* textPath = nullptr);
  // Flushes the last chunk.
  ~SkSVGTextContext() override;
  SkSVGTextContext(const SkSVGTextContext&) = delete;
  SkSVGTextContext& operator=(const SkSVGTextContext&) = delete;

  void shapeFragment(const SkString& text, const SkSVGRenderContext& ctx, SkSVGXmlSpace xs);
  size_t currentCharIndex() const { return currentCharIndex_; }
  const ShapedTextCallback& callback() const { return callback_; }

 private:
  struct RunRec {
    SkFont font;
    std::optional<SkPaint> fill, stroke;
    std::vector<SkGlyphID> glyphs;
    std::vector<SkPoint> positions;
    std::vector<PositionAdjustment> adjustments;
    size_t glyphCount = 0;
    SkVector advance{0, 0};
  };

  void beginLine() override {}
  void runInfo(const RunInfo&) override {}
  void commitRunInfo() override {}
  Buffer runBuffer(const RunInfo& info) override;
  void commitRunBuffer(const RunInfo& info) override;
  void commitLine() override {}

  void shapePendingBuffer(const SkFont& font);
  void flushChunk(const SkSVGRenderContext& ctx);
  SkMatrix pathMatrixAt(float distance) const;
  SkRSXform glyphTransform(const RunRec& run, size_t i) const;
  static float alignmentFactor(const SkSVGRenderContext& ctx);

  const SkSVGRenderContext& ctx_;
  ShapedTextCallback callback_;
  std::unique_ptr<SkShaper> shaper_;
  std::vector<sk_sp<SkContourMeasure>> contours_;
  float pathLength_ = 0;
  bool onPath_ = false;
  std::vector<RunRec> runs_;
  std::string shapeBuffer_;
  std::vector<PositionAdjustment> shapeAdjustments_;  // one a byte
  std::vector<uint32_t> clusters_;
  ScopedPosResolver* posResolver_ = nullptr;
  SkPoint chunkPos_{0, 0};
  SkVector chunkAdvance_{0, 0};
  float chunkAlignmentFactor_;
  size_t currentCharIndex_ = 0;
  std::optional<SkPaint> currentFill_, currentStroke_;
  bool prevCharSpace_ = true;
};
