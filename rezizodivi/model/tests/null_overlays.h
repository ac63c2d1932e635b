#pragma once
// Overlays and a viewer that take every call and do nothing, for drivers that only need a page
// to run (fuzzers, benchmarks).
#include <memory>
#include <string>

#include "rezizodivi/model/slide.h"

namespace nulloverlays {

using Json = nlohmann::ordered_json;

class Selectors : public SelectorManager {
  // The overrides are private here but are still reached through the Selector base.
  class Box : public Selector {
    void reset(const sk_sp<SkSVGNode>&) override {}
    void translate(SkPoint&) override {}
    void showGrips(bool) const override {}
    void update() const override {}
  };

 public:
  // Makes a new box on every call and keeps none, so two requests for one node give different
  // objects and releaseSelector has nothing to drop.
  std::shared_ptr<Selector> requestSelector(const sk_sp<SkSVGNode>&) override { return std::make_shared<Box>(); }
  void releaseSelector(const sk_sp<SkSVGNode>&) override {}
  void reshape() override {}
  void updateRubberBox(const Json&) override {}
  SkRect getRubberBandBoxBBOX() override { return band; }
  // Stays false even after a selector was asked to show its grips.
  bool gripsShown() override { return false; }
  sk_sp<SkSVGNode> selectGrips(const SkSVGLengthContext&, SkPoint) override { return nullptr; }
  bool isResizeGrips(const sk_sp<SkSVGNode>&) override { return false; }
  std::string getResizeCursor(const sk_sp<SkSVGNode>&) override { return ""; }
  SkPoint getGripsCenter() override { return center; }
  std::pair<int, SkPoint> getFocal(sk_sp<SkSVGNode>) override { return {0, focal}; }
  std::pair<int, SkPoint> getPivot(sk_sp<SkSVGNode>) override { return {4, {0, 0}}; }
  SkPoint getResizablePoint(int) override { return {0, 0}; }

  SkRect band = SkRect::MakeEmpty();
  SkPoint center{0, 0}, focal{0, 0};
};
class Prompts : public PromptManager {
  void requestPrompt(const sk_sp<SkSVGNode>&) override {}
};
class Cursor : public CursorLayer {
  void show(const char*) override {}
};
class Grid : public GridManager {
  // Leaves the point as it came, so positions are not snapped.
  void maySnapGrid(SkPoint&) override {}
};
class Events : public SlideEvent {
 public:
  void onSlideState(const std::string&, const std::string&) override {}
  void onEditState(bool) override {}
  void onGraphReconized(const std::string&) override {}
};

// A page over a messenger without transport and the overlays above.
inline std::unique_ptr<Slide> makeSlide(Events* events, std::shared_ptr<Selectors> selectors) {
  // The selectors pointer is moved in, so a driver that wants to change the band later must keep
  // its own copy. The events pointer is a plain one, and nothing here keeps it alive. The last
  // callback leaves its reference arguments untouched.
  return std::make_unique<Slide>(events, std::make_shared<Signal>(), nullptr, std::make_shared<Cursor>(),
                                 std::make_shared<Grid>(), std::make_shared<Prompts>(), std::move(selectors),
                                 [](int, int) {}, [](int&, int&, SkMatrix&) {});
}

}  // namespace nulloverlays
