// Pages, the operations received from the other participants, and the page events passed on to
// the session.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/gfx/xml/sk_dom.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/signal.h"
#include "rezizodivi/model/slide.h"
#include "rezizodivi/model/slide_layer.h"
#include "rezizodivi/sync/canvas_comm.pb.h"
#include "rezizodivi/view/background_layer.h"
#include "rezizodivi/view/cursor_layer.h"
#include "rezizodivi/view/viewer.h"
#include "rezizodivi/view/viewer_event.h"
#include "rezizodivi/view/viewer_helpers.h"

namespace {

using viewer::startsWith;

// The version a delete carries: one above the one in its content, or -1 when there is none.
int deleteVersion(const std::string& content) {
  SkDOM xml;
  const SkDOMNode* root = xml.build(content.data(), content.size());
  // Content that cannot be parsed counts like content without a version.
  if (!root) {
    logger::logE("<Viewer>: getVersion: but parse xml failed. %s", content);
    return -1;
  }
  const char* text = xml.findAttr(root, "version");
  if (!text) return -1;
  // Version 7 gives 8. Text that does not start with a number reads as 0 and gives 1. The sum is
  // made in long long and clamped, so 2147483647 stays as it is and does not wrap round in int.
  const long long version = std::strtoll(text, nullptr, 10);
  return int(std::clamp(version + 1, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

UpdateMode modeOf(int op) {
  switch (op) {
    case canvas_comm::SVG_OP_DRAW_INCREMENT:
      return UpdateMode::Increment;
    case canvas_comm::SVG_OP_DRAW_SUBSTITUTION:
      return UpdateMode::Substitution;
    // SVG_OP_DRAW_FULL and SVG_OP_RSP both end here.
    default:
      return UpdateMode::Full;
  }
}

}  // namespace

void Viewer::onIdle() {
  // Checked before consume, so records stay in the signal until there is a slide layer to apply
  // them to.
  if (!fSignal || !fSlideLayer) return;
  std::vector<canvas_comm::Svg> received = fSignal->consume();
  for (const canvas_comm::Svg& record : received) {
    const std::string& path = record.id();
    switch (record.op()) {
      case canvas_comm::SVG_OP_DRAW_INCREMENT:
      case canvas_comm::SVG_OP_DRAW_SUBSTITUTION:
      case canvas_comm::SVG_OP_DRAW_FULL:
      case canvas_comm::SVG_OP_RSP:
        // A record without data is skipped.
        if (record.has_data()) receiveContent(record.data(), modeOf(record.op()));
        break;
      case canvas_comm::SVG_OP_MANIPULATE_DELETE:
        // The start of the path picks the receiver: /bg is the background, and other paths are
        // looked up as pages. A delete for a page that is not found is dropped without a log.
        if (startsWith(path, "/bg")) {
          fBackgroundLayer->remoteDeleteElement(path);
        } else if (Slide* slide = fSlideLayer->getSlide(path.c_str())) {
          slide->remoteDeleteElement(path, record.has_data() ? deleteVersion(record.data()) : -1);
        }
        break;
      case canvas_comm::SVG_OP_REQ:
        if (startsWith(path, "/bg"))
          fBackgroundLayer->remoteRequestElement(path);
        else if (startsWith(path, "/cursor"))
          fCursorLayer->remoteRequestElement(path);
        else if (Slide* slide = fSlideLayer->getSlide(path.c_str()))
          slide->remoteRequestElement(path);
        break;
      default:
        // An unknown operation is logged and passed over; the rest of the batch is still applied.
        logger::logE("<Viewer>: unhandled operation %d. maybe there is incompatibility problem!", int(record.op()));
        break;
    }
  }
}

bool Viewer::selectSlide(const std::string& name) {
  if (!fSlideLayer || !fSlideLayer->selectSlide(name.c_str())) return false;
  // Runs once the layer has switched, and the event comes last, so a listener finds the new page
  // already set up. When the layer refuses the name, neither happens.
  setup();
  if (fViewerEvent) fViewerEvent->onSlideChanged(fSlideLayer->getCurrentSlideName());
  return true;
}

std::string Viewer::getAllSlideName() const {
  std::vector<long> numbers;
  if (fSlideLayer) {
    for (const std::string& name : fSlideLayer->getAllSlideName()) {
      const size_t slash = name.rfind('/');
      // The part after the last slash is the page number, so a name ending in /10 gives 10. A tail
      // that is no number gives 0.
      const std::string tail = slash == std::string::npos ? name : name.substr(slash + 1);
      const long n = std::strtol(tail.c_str(), nullptr, 10);
      numbers.push_back(std::clamp(n, static_cast<long>(INT_MIN), static_cast<long>(INT_MAX)));
    }
  }
  // Sorted as numbers, 2 comes before 10; sorted as names it would come after. Without a layer the
  // list is empty but still valid JSON.
  std::sort(numbers.begin(), numbers.end());
  std::string out = R"({"pages":[)";
  for (size_t i = 0; i < numbers.size(); ++i) out += (i ? "," : "") + std::to_string(numbers[i]);
  return out + "]}";
}

std::string Viewer::getCurrentSlideName() const { return fSlideLayer ? fSlideLayer->getCurrentSlideName() : ""; }

bool Viewer::validateSlide(const std::string& name) const { return fSlideLayer && fSlideLayer->validateSlide(name); }

void Viewer::attachSlide(const std::string& name, const char* text, size_t length) {
  if (fSlideLayer) fSlideLayer->attachSlide(name.c_str(), text, length);
}

void Viewer::detachSlide(const std::string& name) {
  if (fSlideLayer) fSlideLayer->detachSlide(name.c_str());
}

int Viewer::clearContent() {
  if (!fSlideLayer) return 0;
  for (const std::string& name : fSlideLayer->getAllSlideName()) fSlideLayer->detachSlide(name.c_str());
  return 0;
}

void Viewer::onSlideState(const std::string& pageName, const std::string& state) {
  if (fViewerEvent) fViewerEvent->onSlideState(pageName, state);
}

void Viewer::onEditState(bool editing) {
  if (fViewerEvent) fViewerEvent->onEditState(editing);
}

void Viewer::onGraphReconized(const std::string& json) {
  if (fViewerEvent) fViewerEvent->onGraphReconized(json);
}

void Viewer::onImageSaved(const std::string& id, const std::string& iri) {
  // The id serves twice: it finds the page and is passed on with the new IRI. If no page is found,
  // the call does nothing.
  if (Slide* slide = fSlideLayer ? fSlideLayer->getSlide(id.c_str()) : nullptr)
    slide->changeImageIRI(SkString(id.c_str()), SkString(iri.c_str()));
}

void Viewer::onImageLoaded(const std::string&) {
  // The name of the image is not used; the whole layer is told to redraw, and then a frame is
  // requested.
  if (fSlideLayer) fSlideLayer->forceRedraw();
  if (fRequestRepaint) fRequestRepaint();
}

void Viewer::toggleGraphRecognizer(bool enabled, int delayMs) {
  fGraphRecognizerEnabled = enabled;
  fGraphRecognizerDelay = delayMs;
  // Only the current page is told; the two fields keep the setting.
  if (Slide* slide = currentSlide()) slide->setGraphRecognizer(enabled, delayMs);
}

bool Viewer::zoomToRect(const SkRect& r, SkISize size, float current, SkMatrix& out) const {
  // Written as a negated test so that a NaN edge is refused like an empty rect.
  if (!(r.fLeft < r.fRight && r.fTop < r.fBottom)) return false;
  // The 10 leaves 5 free on either side of the tighter axis. A 400x100 rect in 810x610 gives
  // min(800 / 400, 600 / 100) = 2.
  float fit = std::min((float(size.width()) - 10) / r.width(), (float(size.height()) - 10) / r.height());
  fit = std::clamp(fit, 0.05f, 5.0f);
  // False leaves out untouched. exportSlideImage passes 1 as current and then centres the box
  // itself.
  if (fit == current) return false;
  // From a zoom below 1 the result stops at 1: current 0.5 with fit 2 gives 1.
  const float s = current < 1 ? std::min(fit, 1.0f) : fit;
  // The translation acts before the scale, hence the division by s. With s = 2 and a left edge at
  // 100, tx = 10 / 2 / 2 - 100 = -97.5, which puts that edge at (100 - 97.5) * 2 = 5.
  const float tx = (float(size.width()) - r.width() * s) / 2 / s - r.fLeft;
  const float ty = (float(size.height()) - r.height() * s) / 2 / s - r.fTop;
  out = SkMatrix::Translate(tx, ty);
  out.postScale(s, s);
  logger::logI("<Viewer>: zoom rect LTRB(%g, %g, %g, %g) to window(%dx%d), fit zoom %f, fit translate(%f,%f)",
               r.fLeft, r.fTop, r.fRight, r.fBottom, size.width(), size.height(), s, tx, ty);
  return true;
}
