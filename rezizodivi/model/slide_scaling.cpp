// Pinch scaling of one element and the context click.
#include <algorithm>
#include <cmath>

#include "rezizodivi/model/number_text.h"
#include "rezizodivi/model/slide.h"

namespace {
// Lines and text boxes keep their size under a pinch.
SkSVGTransformableNode* scalable(const sk_sp<SkSVGNode>& element) {
  // Begin, scaling and end all apply this same test, so a change is opened and closed for the same
  // kinds of element. Null gives nullptr too.
  if (!element || element->tag() == SkSVGTag::kLine || element->tag() == SkSVGTag::kParagraph) return nullptr;
  return dynamic_cast<SkSVGTransformableNode*>(element.get());
}
}  // namespace

void Slide::elementScaleBegin(sk_sp<SkSVGNode>& element) {
  if (!scalable(element)) return;
  fUndoManager->beginUndoableChange({Json{{"transform", ""}}}, {element});
}

void Slide::elementScaling(sk_sp<SkSVGNode>& element, float scale) {
  SkSVGTransformableNode* t = scalable(element);
  if (!t) return;
  SkMatrix m = t->getTransform();
  const float current = m.getMinScale();
  // Differences up to 1/4096 are skipped, which spares a redraw for a pinch that is barely moving.
  if (std::fabs(current - scale) <= 1.0f / 4096) return;
  // A collapsed (or perspective) transform has no scale to bring anywhere.
  if (!(current > 0) || !std::isfinite(scale)) return;
  // The given scale is the one to reach, not a factor: from 2 to 3 the factor is 1.5.
  const float r = scale / current;
  const SkRect b = element->canvasCoordsBBox();
  // Scaling about the centre of the box keeps the element in place. Each edge is halved before
  // adding, so the sum cannot overflow.
  m.postScale(r, r, 0.5f * b.fLeft + 0.5f * b.fRight, 0.5f * b.fTop + 0.5f * b.fBottom);
  localUpdateElement(element, Json{{"transform", model::matrixText(m)}}, UpdateMode::Substitution);
  fSelectorManager->reshape();
}

void Slide::elementScaleEnd(sk_sp<SkSVGNode>& element) {
  SkSVGTransformableNode* t = scalable(element);
  if (!t) return;
  // The steps so far were local updates; the version step and the substitution commit the final
  // transform.
  updateSVGNodeVersion(element);
  updateSVGNodeSubstitute(element, Json{{"transform", model::matrixText(t->getTransform())}});
  fUndoManager->finishUndoableChange();
}

void Slide::onRightButtonClick(GraphEvent* event) {
  if (fMode != SlideMode::Select) return;
  sk_sp<SkSVGNode> target = getMouseTarget(event);
  if (!target) return;
  // A click on a selected element leaves a multiple selection whole.
  if (std::find(fSelectedElements.begin(), fSelectedElements.end(), target) != fSelectedElements.end()) return;
  if (fSelectorManager->isResizeGrips(target)) return;
  releaseSelection();
  addToSelection({target});
}
