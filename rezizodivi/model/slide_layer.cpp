/*
 * Attaches, selects and paints the pages of a document. A page enters through an attachSlide
 * overload, and selectSlide makes it current by storing its name, which getCurrentSlide looks up
 * for draw and animate. Painting rests on two caches: fDrawing, the page as recorded by draw, and
 * fPicture, the image rendered from it under one view. animate drops what a change made stale and
 * viewChanged drops the image alone; the next draw fills the gaps.
 */
#include "rezizodivi/model/slide_layer.h"

#include <cstdlib>
#include <cstring>

#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/raster/sk_image.h"
#include "platform/gfx/raster/sk_surface.h"
#include "platform/gfx/shader/sk_picture.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/model/offscreen_surface.h"

namespace {

constexpr float kFarthest = 1e9f;

// The page number after the last "/" is the page's stacking order.
int zorderOf(const std::string& name) {
  // "doc/12" gives 12 and "doc/12a" also 12, as reading stops at the first character that is no
  // digit. A name without a slash is read from its start, and "cover" gives 0.
  size_t slash = name.rfind('/');
  const char* text = name.c_str() + (slash == std::string::npos ? 0 : slash + 1);
  int z = 0;
  // The bound lets at most nine significant digits in, so z stays at or below 999999999 and cannot
  // overflow an int.
  for (; *text >= '0' && *text <= '9' && z < 100000000; ++text) z = z * 10 + (*text - '0');
  return z;
}

// The mode name a newly selected page starts with. The select and text families shrink to their
// base tool, because a half-done rotation or an open text edit belongs to the page being left.
const char* carriedMode(SlideMode::Value mode) {
  switch (mode) {
    case SlideMode::Idle:
      return "idle";
    case SlideMode::Select:
    case SlideMode::MultiSelect:
    case SlideMode::Rotate:
    case SlideMode::Resize:
      return "select";
    case SlideMode::Text:
    case SlideMode::TextEdit:
      return "text";
    default:
      // The table is searched by value here. It has static storage, so the returned pointer stays
      // valid after the call.
      for (const auto& [name, value] : SlideMode::names)
        if (value == mode) return name.c_str();
      return "";
  }
}

}  // namespace

// The event receiver is held as a bare pointer and not owned, unlike the shared services.
// makeSlide hands it to each page.
SlideLayer::SlideLayer(SlideEvent* event, sk_app::Window::BackendType backend,
                       std::shared_ptr<Signal> signal, std::shared_ptr<SVGModel> resourceModel,
                       std::shared_ptr<CursorLayer> cursorLayer,
                       std::shared_ptr<GridManager> gridManager,
                       std::shared_ptr<PromptManager> promptManager,
                       std::shared_ptr<SelectorManager> selectorManager,
                       Slide::TextInputPosCallback textInputPos, Slide::ViewInfoCallback viewInfo)
    : fEvent(event),
      fSignal(std::move(signal)),
      fResourceModel(std::move(resourceModel)),
      fCursorLayer(std::move(cursorLayer)),
      fGridManager(std::move(gridManager)),
      fPromptManager(std::move(promptManager)),
      fSelectorManager(std::move(selectorManager)),
      fTextInputPosCallback(std::move(textInputPos)),
      fViewInfoCallback(std::move(viewInfo)),
      fPicture(backend) {
  logger::logI("<SlideLayer>: create slide layer.");
}

SlideLayer::~SlideLayer() {
  logger::logI("<SlideLayer>: dispose slide layer.");
  fPicture.free();
  fSlides.clear();
}

std::unique_ptr<Slide> SlideLayer::makeSlide() const {
  return std::make_unique<Slide>(fEvent, fSignal, fResourceModel, fCursorLayer, fGridManager,
                                 fPromptManager, fSelectorManager, fTextInputPosCallback,
                                 fViewInfoCallback);
}

// emplace does not overwrite: for a name already taken the old page stays, the new one is
// destroyed and the result is false.
bool SlideLayer::insert(const std::string& name, std::unique_ptr<Slide> slide) {
  return fSlides.emplace(name, std::move(slide)).second;
}

void SlideLayer::attachSlide(const char* name, const char* text, size_t length) {
  const std::string key = name ? name : "";
  logger::logI("<SlideLayer>: will attach slide %s. current slide size is %zu", key,
               fSlides.size());
  // A second page of the same name would be dropped here, yet its document reach the peers,
  // who would merge it and lose elements.
  if (fSlides.count(key)) {
    logger::logE("<SlideLayer>: slide %s has already been attached, keep it.", key);
    return;
  }
  std::unique_ptr<Slide> slide = makeSlide();
  // Parsing comes before any change to the map, so a document that fails leaves the layer as it
  // was.
  if (!slide->setSVG(key, text, length)) return;
  const int z = zorderOf(key);
  // The order is corrected before the document is sent, so the peers receive it with the number
  // from the name.
  if (z != slide->getZOrder()) {
    slide->setZOrder(z);
    logger::logW("<SlideLayer>: set slide %s zorder to %d, which is server required.", key, z);
  }
  sk_sp<SkSVGDOM> dom = slide->dom();
  fSignal->sendDOMOnly(dom);
  insert(key, std::move(slide));
}

// Unlike the text overload, this one sends nothing to the peers and leaves the z-order as the
// document has it.
void SlideLayer::attachSlide(const char* name, SkDOM& xml, const SkDOMNode* node) {
  const std::string key = name ? name : "";
  logger::logI("<SlideLayer>: will attach slide %s. current slide size is %zu", key,
               fSlides.size());
  if (fSlides.count(key)) {
    logger::logE("<SlideLayer>: slide %s has already been attached, keep it.", key);
    return;
  }
  std::unique_ptr<Slide> slide = makeSlide();
  if (!slide->setSVG(key, xml, node)) return;
  insert(key, std::move(slide));
}

void SlideLayer::detachSlide(const char* name) {
  logger::logI("<SlideLayer>: will detach slide. current slide size is %zu", fSlides.size());
  const std::string key = name ? name : "";
  for (auto it = fSlides.begin(); it != fSlides.end(); ++it) {
    if (it->second->name() != key) continue;
    // The name and the recording go before the page is destroyed, so getCurrentSlide returns null
    // from here on.
    if (fCurrentName == key) {
      fCurrentName.clear();
      dropDrawing();
    }
    // Erasing invalidates the iterator, so the loop must end here.
    fSlides.erase(it);
    return;
  }
}

bool SlideLayer::selectSlide(const char* name) {
  const std::string key = name ? name : "";
  logger::logI("<SlideLayer>: will select slide %s. current slide size is %zu, current side is %s.",
               key, fSlides.size(), fCurrentName);
  if (key == fCurrentName) {
    logger::logW("<SlideLayer>: slide already been selected.");
    return false;
  }
  if (fSlides.empty()) {
    logger::logE("<SlideLayer>: none slide has been attached.");
    return false;
  }
  // The search comes before the current page is unloaded, so an unknown name leaves that page
  // loaded and current.
  Slide* found = nullptr;
  for (const auto& [k, slide] : fSlides) {
    if (key.empty() || slide->name() == key) {
      found = slide.get();
      break;
    }
  }
  if (!found) {
    logger::logE("<SlideLayer>: slide %s has not been attached!", key);
    return false;
  }
  std::string modeName;
  nlohmann::ordered_json attrs;
  if (Slide* current = getCurrentSlide()) {
    current->unload();
    modeName = carriedMode(current->mode());
    attrs = current->modeAttrs();
  }
  fCurrentName = found->name();
  // The recording shows the page being left and must not be played for the new one.
  dropDrawing();
  found->load();
  found->setSlideMode(modeName, attrs);
  return true;
}

// The page is looked up by name at each call instead of being kept as a pointer, so a detached
// page yields null and no dangling pointer.
Slide* SlideLayer::getCurrentSlide() const {
  if (fCurrentName.empty()) return nullptr;
  auto it = fSlides.find(fCurrentName);
  return it == fSlides.end() ? nullptr : it->second.get();
}

Slide* SlideLayer::getSlide(const char* idOrName) const {
  if (!idOrName) return nullptr;
  const std::string text = idOrName;
  for (const auto& [name, slide] : fSlides) {
    if (text == name) return slide.get();
    // The slash must follow the name directly: "p/1/7" belongs to page "p/1", but "p/10/7" does
    // not. The size test keeps the index in range.
    if (text.size() > name.size() && text.compare(0, name.size(), name) == 0 &&
        text[name.size()] == '/')
      return slide.get();
  }
  return nullptr;
}

// The order is that of the map's keys, compared as text: "p/10" comes before "p/2". The stacking
// order plays no part.
std::vector<std::string> SlideLayer::getAllSlideName() const {
  std::vector<std::string> out;
  for (const auto& [name, slide] : fSlides) out.push_back(name);
  return out;
}

std::vector<sk_sp<SkSVGDOM>> SlideLayer::getAllSlideDOMs() const {
  std::vector<sk_sp<SkSVGDOM>> out;
  for (const auto& [name, slide] : fSlides) out.push_back(slide->dom());
  return out;
}

void SlideLayer::draw(SkCanvas* canvas, const SkMatrix& view, const SkRect& clip) {
  Slide* slide = getCurrentSlide();
  if (!slide || !canvas) return;
  // The page's drawing is recorded here, on the calling thread, so that the bands only play it.
  if (!fPicture.cached() && !fDrawing) {
    SkPictureRecorder recorder;
    // Unbounded: the drawing serves every view of the page.
    slide->draw(recorder.beginRecording(
        SkRect::MakeLTRB(-kFarthest, -kFarthest, kFarthest, kFarthest), std::move(fSpareDrawing)));
    fDrawing = recorder.finishRecordingAsPicture();
    // The counter is read after the page has drawn, so a change counted during recording does not
    // make animate discard the result.
    fDrawnChanges = slide->drawingChanges();
  }
  OffscreenPicture::Options options;
  options.clip = &clip;
  options.bands = &fBands;
  fPicture.draw(canvas, options, [&](SkCanvas* c) {
    // The view is applied at playback and not stored in the recording, which lets one recording
    // serve each pan and zoom.
    c->concat(view);
    fDrawing->playback(c);
  });
}

// True means that the page changed and must be painted again. The image goes in each such case,
// the recording only when its content is out of date.
bool SlideLayer::animate() {
  Slide* slide = getCurrentSlide();
  if (!slide) return false;
  if (!slide->checkStale()) return false;
  fPicture.drop();
  // The drawing holds while nothing that draws changed (the master's camera draws nothing);
  // a stroke being drawn has its path made as the page is drawn, and an open text box draws
  // its blinking caret.
  if (slide->drawingChanges() != fDrawnChanges || slide->freehandSession() || slide->editor())
    dropDrawing();
  return true;
}

void SlideLayer::dropDrawing() {
  // The test matters when two calls come in a row, as when the current page is detached and
  // another selected: without it the second would overwrite the spare with null.
  if (fDrawing) fSpareDrawing = std::move(fDrawing);
}

void SlideLayer::forceRedraw() {
  fPicture.drop();
  dropDrawing();
}

void SlideLayer::viewChanged() { fPicture.drop(); }

// Both recordings are reset directly, since dropDrawing would keep the memory as a spare.
void SlideLayer::freeOffscreenResources() {
  fPicture.free();
  fDrawing.reset();
  fSpareDrawing.reset();
}
