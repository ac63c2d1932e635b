#pragma once
// What a page asks of the view's overlays: the selection boxes with their grips and the rubber
// band, the nickname prompts, the cursor shape and the grid. The view's layers implement them.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "platform/gfx/core/sk_ref_cnt.h"
#include "platform/gfx/geom/sk_rect.h"

class SkSVGNode;
class SkSVGLengthContext;

class SelectorManager {
 public:
  // The box of one selected element.
  class Selector {
   public:
    virtual ~Selector() = default;
    virtual void translate(SkPoint& d) = 0;
    virtual void showGrips(bool show) = 0;
  };

  virtual ~SelectorManager() = default;
  virtual std::shared_ptr<Selector> requestSelector(const sk_sp<SkSVGNode>& element) = 0;
  virtual void releaseSelector(const sk_sp<SkSVGNode>& element) = 0;
  // Refits the boxes to the elements.
  virtual void reshape() = 0;
  virtual void updateRubberBox(const nlohmann::ordered_json& attributes) = 0;
  virtual SkRect getRubberBandBoxBBOX() = 0;
  // Whether the grips group is shown (neither hidden nor display none).
  virtual bool gripsShown() = 0;
  virtual sk_sp<SkSVGNode> selectGrips(const SkSVGLengthContext& lctx, SkPoint point) = 0;
  virtual bool isResizeGrips(const sk_sp<SkSVGNode>& node) = 0;
  // "resize-EW", "resize-NS", "resize-NESW", "resize-NWSE", or empty.
  virtual std::string getResizeCursor(const sk_sp<SkSVGNode>& grip) = 0;
  virtual SkPoint getGripsCenter() = 0;
  // Index and point of the dragged grip, and of the opposite one that stays fixed.
  virtual std::pair<int, SkPoint> getFocal(const sk_sp<SkSVGNode>& grip) = 0;
  virtual std::pair<int, SkPoint> getPivot(const sk_sp<SkSVGNode>& grip) = 0;
  // Grip point by index, modulo the number of grips.
  virtual SkPoint getResizablePoint(int index) = 0;
};

class PromptManager {
 public:
  virtual ~PromptManager() = default;
  // Shows the element's last modifier beside it.
  virtual void requestPrompt(const sk_sp<SkSVGNode>& element) = 0;
};

class CursorLayer {
 public:
  virtual ~CursorLayer() = default;
  virtual void show(const std::string& cursor) = 0;
};

class GridManager {
 public:
  virtual ~GridManager() = default;
  // Moves the point onto the grid while the grid is shown.
  virtual void maySnapGrid(SkPoint& point) = 0;
};
