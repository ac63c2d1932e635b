// The local preview of a recognised plain-pen stroke.
#include "rezizodivi/model/ocr_rebuild.h"
#include "rezizodivi/model/slide.h"
#include "rezizodivi/view/text_util.h"

// Replaces waiting on a resting pen with a preview: once the stroke has paused long enough, its
// points go to the recogniser, the resulting path is shown in a separate node, and the stroke
// itself is dimmed. It returns true only when both nodes exist and the dimming was applied.
bool Slide::updateOCRNode() {
  if (!fFreehandSession || !fRecognitionPending) return false;
  const auto rest =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() - fLastStrokeTime);
  // The pending flag stays set, so a later call can try again.
  if (rest.count() < fGraphRecognizerDelay) return false;
  // Cleared before recognising, so a failed attempt is not repeated for the same rest.
  fRecognitionPending = false;
  if (fFreehandSession->points().size() >= 2) {
    int width = 0, height = 0;
    SkMatrix view;
    fViewInfoCallback(width, height, view);
    int category = 0;
    std::string text = OcrRebuild::instance()->recognize(fFreehandSession->points(), width, height, category);
    if (!text.empty()) {
      createOCRNode("path", fModeAttrs);
      localUpdateElement(fOcrNode, Json{{"d", text}}, UpdateMode::Substitution);
      fRecognizedShapes.emplace_back(category, uint64_t(util::unix_time_ms()));
    }
  }
  if (!fOcrNode || !fCurrentNode) return false;
  const float so = fModeAttrs.contains("stroke-opacity") ? fModeAttrs["stroke-opacity"].get<float>() : 1.0f;
  const double fo = fModeAttrs.contains("fill-opacity") ? 0.5 * double(fModeAttrs["fill-opacity"].get<float>()) : 0.5;
  // Halves the mode's value, not the node's current one, so repeated previews do not darken or
  // fade it further: 0.8 gives 0.4 each time.
  localUpdateElement(fCurrentNode, Json{{"stroke-opacity", 0.5 * double(so)}}, UpdateMode::Substitution);
  localUpdateElement(fCurrentNode, Json{{"fill-opacity", fo}}, UpdateMode::Substitution);
  return true;
}

bool Slide::createOCRNode(const std::string& name, Json attrs) {
  // An existing preview is reused; its caller then replaces the path.
  if (fOcrNode) return true;
  if (!attrs.is_object()) attrs = Json::object();
  if (!attrs.contains("id")) attrs["id"] = fName + "/ocr";
  fOcrNode = createElement(name, attrs);
  fRoot->appendChild(fOcrNode);
  return true;
}

void Slide::deleteOCRNode() {
  if (!fOcrNode) return;
  deleteElement(fOcrNode);
  fOcrNode.reset();
}
