#pragma once
// The tool modes of a page, the record of one pointer gesture, and the page's reports to its
// owner.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/gfx/geom/sk_point.h"
#include "rezizodivi/svg/sk_svg_node.h"

struct SlideMode {
  // Contiguous: the shape tools are Line to Polygon, the text modes Text and TextEdit.
  enum Value : uint8_t {
    Idle = 0,
    Select,
    MultiSelect,
    Rotate,
    Resize,
    Erasing,
    Freehand,
    FreehandStylus,
    Line,
    Arrow,
    Square,
    Rectangle,
    Circle,
    Ellipse,
    Star,
    Polygon,
    Text,
    TextEdit,
  };
  static const std::unordered_map<std::string, Value> names;
  // Idle for a name that is not in the table.
  static Value fromName(const std::string& name);
  static bool isShapeTool(Value v) { return v >= Line && v <= Polygon; }
};

struct GraphEvent {
  int64_t fFingerId = 0;
  SkPoint fDownPos{0, 0};
  SkPoint fLastPos{0, 0};
  SkPoint fPos{0, 0};
  float fPressure = -1;
  int fModifiers = 0;  // bit 0: Shift
  sk_sp<SkSVGNode> fGrip;
  sk_sp<SkSVGNode> fTarget;
};

class SlideEvent {
 public:
  virtual void onSlideState(const std::string& pageName, const std::string& state) = 0;
  virtual void onEditState(bool editing) = 0;
  virtual void onGraphReconized(const std::string& json) = 0;

 protected:
  ~SlideEvent() = default;
};
