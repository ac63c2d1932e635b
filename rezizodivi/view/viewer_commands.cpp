// The commands, queries and tool switches the rezizodivi's interface passes on as JSON text. A
// text that is no object, or an argument that is missing or of the wrong type, fails the
// request without effect.
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/bounded_json/bounded_json.h"
#include "rezizodivi/api/config_attrs.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/api/window_event_io.h"
#include "rezizodivi/model/slide.h"
#include "rezizodivi/model/slide_layer.h"
#include "rezizodivi/view/background_layer.h"
#include "rezizodivi/view/cursor_layer.h"
#include "rezizodivi/view/data_uri.h"
#include "rezizodivi/view/grid_manager.h"
#include "rezizodivi/view/text_util.h"
#include "rezizodivi/view/viewer.h"
#include "rezizodivi/view/viewer_helpers.h"

namespace {

using Json = nlohmann::ordered_json;

// Text that parses to something other than an object becomes a null value. Looking up a key in
// null finds nothing, so the readers below report it like a missing argument and callers need no
// separate check.
Json parseObject(const std::string& text) {
  Json j = bounded_json::parse<Json>(text);
  return j.is_object() ? j : Json();
}

// A key that is absent and a key holding another type both give nullopt. An empty string is a
// valid result, which "set background" relies on to mean removal.
std::optional<std::string> readString(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Integers and reals are both accepted, but a number written as a string is not. The result is
// narrowed from double to float, so large integers can lose their low digits.
std::optional<float> readFloat(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return std::nullopt;
  return float(it->get<double>());
}

// Reals are truncated; out of int's range they are held at its ends.
std::optional<int> readInt(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return std::nullopt;
  if (it->is_number_integer()) {
    // An unsigned value above INT64_MAX would turn negative in a plain cast, so it is capped
    // before the conversion. The clamp below then brings it into int's range: 3000000000 gives
    // 2147483647.
    const int64_t v = it->is_number_unsigned() ? int64_t(std::min<uint64_t>(it->get<uint64_t>(), INT64_MAX))
                                               : it->get<int64_t>();
    return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  }
  const double v = it->get<double>();
  // NaN has no place in the clamp and cannot be converted to int, so it counts as a missing
  // argument. Other reals lose their fraction toward zero and are clamped while still double: -2.7
  // gives -2, and 1e12 gives 2147483647.
  if (std::isnan(v)) return std::nullopt;
  return int(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}

// Left, top, right, bottom under four keys; empty unless right > left, bottom > top and all
// four are finite.
std::optional<SkRect> readLTRB(const Json& j, const char* l, const char* t, const char* r, const char* b) {
  // Only presence and number type are tested here. Both callers pass the result through validRect
  // before they build a matrix from it.
  auto L = readFloat(j, l), T = readFloat(j, t), R = readFloat(j, r), B = readFloat(j, b);
  if (!L || !T || !R || !B) return std::nullopt;
  return SkRect::MakeLTRB(*L, *T, *R, *B);
}

// The source rectangle comes as an origin and a size, unlike the edges readLTRB takes. With
// mappedX 10 and mappedW 200 the left edge is 10 and the right edge 210. Zero or negative sizes
// are returned as they are, for validRect to judge.
std::optional<SkRect> readMapped(const Json& j) {
  auto X = readFloat(j, "mappedX"), Y = readFloat(j, "mappedY"), W = readFloat(j, "mappedW"),
       H = readFloat(j, "mappedH");
  if (!X || !Y || !W || !H) return std::nullopt;
  return SkRect::MakeLTRB(*X, *Y, *X + *W, *Y + *H);
}

// The finite tests are needed besides the comparisons, because an infinite right edge would still
// be greater than the left one. A zero width or height is rejected too, since a scale cannot be
// derived from it.
bool validRect(const SkRect& r) {
  return std::isfinite(r.fLeft) && std::isfinite(r.fTop) && std::isfinite(r.fRight) && std::isfinite(r.fBottom) &&
         r.fRight > r.fLeft && r.fBottom > r.fTop;
}

// The host may have registered no event table, or only one of the two callbacks, so each pointer
// is tested before use. The user data registered with the callbacks is handed back unchanged.
void tellHost(bool active) {
  const rodezi::WindowEventIO* io = Singleton<rodezi::WindowEventIO>::existing();
  if (!io) return;
  auto* fn = active ? io->toolActivated : io->toolDeactivated;
  if (fn) fn(io->toolUserData);
}

}  // namespace

// Commands that compute a new camera end here. The gesture takes the matrix first and
// setPageCamera runs after it, the same order "reset pan zoom" keeps.
void Viewer::resetCamera(const SkMatrix& m) {
  fGesture.reset(m);
  setPageCamera();
}

// Each branch reads and checks its arguments before it acts, and a failure returns -1 at once
// without a repaint. Branches that succeed normally fall through to done() at the end. A current
// page is required even for commands that do not touch it, such as the grid and stats switches.
int Viewer::command(const std::string& text) {
  Slide* slide = currentSlide();
  if (!slide) {
    logger::logE("<Viewer>: command : empty slide, waiting full volume svg dom...");
    return -1;
  }
  const Json req = parseObject(text);
  const auto name = readString(req, "command");
  if (!name) return -1;
  const std::string& c = *name;
  // Shared success ending: it requests a frame if a repaint callback was given, then yields 0.
  const auto done = [this] {
    if (fRequestRepaint) fRequestRepaint();
    return 0;
  };

  if (c == "clear all") {
    slide->clearAll();
  } else if (c == "clear others") {
    slide->clearOthers();
  } else if (c == "clear someone") {
    auto it = req.find("userIDs");
    if (it == req.end() || !it->is_array()) return -1;
    // The whole list is collected before the page is touched, so one entry that is not a string
    // fails the command with nothing cleared.
    std::vector<std::string> users;
    for (const auto& u : *it) {
      if (!u.is_string()) return -1;
      users.push_back(u.get<std::string>());
    }
    slide->clearSomeone(users);
  } else if (c == "delete selected elements") {
    slide->deleteSelectedElements();
  } else if (c == "duplicate selected elements") {
    auto dx = readInt(req, "x-offset"), dy = readInt(req, "y-offset");
    if (!dx || !dy) return -1;
    // Duplicating is a copy, a paste at the offset and a clearing of the copied set, in that
    // order. Both offsets have been read by now, so a bad request leaves the copied set alone.
    slide->copySelectedElements();
    slide->pasteCopiedElements(*dx, *dy);
    slide->clearCopiedElements();
  } else if (c == "z-order") {
    // A missing action fails the command. An action outside the four names below changes nothing
    // and still ends in done(). The flag of moveUpDownSelected is false for forward and true for
    // backward.
    auto action = readString(req, "action");
    if (!action) return -1;
    if (*action == "bring to front")
      slide->moveToTopSelectedElem();
    else if (*action == "bring forward")
      slide->moveUpDownSelected(false);
    else if (*action == "send backward")
      slide->moveUpDownSelected(true);
    else if (*action == "send to back")
      slide->moveToBottomSelectedElem();
  } else if (c == "show grid") {
    fBackgroundLayer->gridManager()->show();
  } else if (c == "hide grid") {
    fBackgroundLayer->gridManager()->hide();
  } else if (c == "show stats") {
    fStatsLayer.setVisible(true);
  } else if (c == "hide stats") {
    fStatsLayer.setVisible(false);
  } else if (c == "undo") {
    slide->undo();
  } else if (c == "redo") {
    slide->redo();
  } else if (c == "clear undo redo stack") {
    slide->clearHistory();
  } else if (c == "set background") {
    auto pattern = readString(req, "name");
    if (!pattern) return -1;
    // An empty name is a request to remove the background, whereas a missing name has already
    // failed above.
    if (pattern->empty()) {
      logger::logI("<Viewer>: remove background");
      fBackgroundLayer->hide();
    } else {
      fBackgroundLayer->show(pattern->c_str());
    }
  } else if (c == "update selected text") {
    auto it = req.find("attributes");
    // Missing attributes do not fail this command: the page receives a null value instead.
    slide->updateSelectedText(it == req.end() ? Json() : *it);
  } else if (c == "add image") {
    auto file = readString(req, "file");
    auto x = readFloat(req, "x"), y = readFloat(req, "y");
    if (!file || !x || !y) return -1;
    // The format check and the encoding both come before the page is changed, so a file that
    // cannot be used adds no element.
    if (!isCodecSupported(file->c_str())) {
      logger::logE("<Viewer>: unsupported file format!!!");
      return -1;
    }
    std::optional<DataUriInfo> info = AsDataUri(file->c_str());
    if (!info) {
      logger::logE("<Viewer>: make base64 data uri failed!!!");
      return -1;
    }
    logger::logI("<Viewer>: add data uri : %s", info->toString());
    SkMatrix inverse;
    const SkMatrix view = computeMatrix(true);
    // With an identity view, or one that has no inverse, the identity is used and the visible area
    // equals the window rectangle. Otherwise the window is mapped back to page coordinates: at a
    // view scale of 2, a 1280 by 720 window shows a 640 by 360 area.
    if (view.isIdentity() || !view.invert(&inverse)) inverse = SkMatrix();
    const SkRect visible = inverse.mapRect(SkRect::MakeWH(float(fWindowWidth), float(fWindowHeight)));
    // The position is mapped from window units only when both coordinates are zero or more. If
    // either is negative, as in (-1, 50), the pair reaches addImage unmapped.
    const SkPoint at = *x >= 0 && *y >= 0 ? mapEvent(*x, *y) : SkPoint::Make(*x, *y);
    slide->addImage(*info, at, visible);
  } else if (c == "preset canvas dimension") {
    auto w = readInt(req, "width"), h = readInt(req, "height");
    if (!w || !h) return -1;
    // A width or height below 1 removes the preset by storing an empty rectangle. The fit to the
    // window is then skipped, but setup() still runs.
    fCanvasRect = *w >= 1 && *h >= 1 ? SkRect::MakeWH(float(*w), float(*h)) : SkRect::MakeLTRB(0, 0, 0, 0);
    if (fAttachedWindow && !fCanvasRect.isEmpty()) fitPresetCanvas();
    setup();
  } else if (c == "reset viewport") {
    fAppViewportMatrix = SkMatrix();
  } else if (c == "change viewport") {
    auto dst = readLTRB(req, "left", "top", "right", "bottom");
    if (!dst || !validRect(*dst)) {
      logger::logE("<Viewer>: invalid viewport coords!");
      return -1;
    }
    std::optional<SkRect> src;
    // The source rectangle is optional, and the presence of mappedX decides whether one was meant.
    // If it is there, the other three keys must be there too or the command fails.
    if (req.contains("mappedX")) {
      src = readMapped(req);
      if (!src) return -1;
    }
    // Without a usable source, the master's canvas as placed by the app default matrix is used. A
    // complete but empty mapped rectangle also ends up here instead of failing.
    if (!src || !validRect(*src)) src = fAppDefaultMatrix.mapRect(fMasterCanvasRect);
    // Center fit keeps proportions and splits the spare room evenly. A 1600 by 900 source into an
    // 800 by 600 target at the origin scales by 0.5, giving a height of 450 and a top offset of
    // 75.
    SkMatrix m = SkMatrix::MakeRectToRect(*src, *dst, SkMatrix::kCenter_ScaleToFit);
    logger::logW(
        "<Viewer>: change viewport, now app set viewport matrix(%g %g %g %g %g %g), map LTWH(%g,%g->%gx%g) to "
        "LTWH(%g,%g->%gx%g)",
        m.getScaleX(), m.getSkewY(), m.getSkewX(), m.getScaleY(), m.getTranslateX(), m.getTranslateY(), src->fLeft,
        src->fTop, src->width(), src->height(), dst->fLeft, dst->fTop, dst->width(), dst->height());
    // A result that is not finite must not be stored, so the viewport falls back to the identity
    // and the command still succeeds. "set pan zoom" fails in the same situation.
    if (!viewer::isFinite(m)) {
      logger::logW("<Viewer>: change viewport, app set viewport is not finite, reset to identity!");
      m = SkMatrix();
    }
    fAppViewportMatrix = m;
  } else if (c == "reset pan zoom") {
    // Following is switched off first, because a participant who follows takes the master's camera
    // and would lose the one set here.
    fFollowMaster = false;
    fGesture.reset();
    setPageCamera();
  } else if (c == "set pan zoom") {
    auto dst = readLTRB(req, "left", "top", "right", "bottom");
    auto src = readMapped(req);
    if (!dst || !src) return -1;
    if (!validRect(*dst)) {
      logger::logE("<Viewer>: set pan zoom with invalid dst coords LTWH(%g,%g->%gx%g)", dst->fLeft, dst->fTop,
                   dst->fRight - dst->fLeft, dst->fBottom - dst->fTop);
      return -1;
    }
    if (!validRect(*src)) {
      logger::logE("<Viewer>: set pan zoom with invalid src coords LTWH(%g,%g->%gx%g)", src->fLeft, src->fTop,
                   src->fRight - src->fLeft, src->fBottom - src->fTop);
      return -1;
    }
    // Fill scales each axis on its own, so proportions may change: a 100 by 100 source onto a 200
    // by 300 target gives scales 2 and 3.
    const SkMatrix m = SkMatrix::MakeRectToRect(*src, *dst, SkMatrix::kFill_ScaleToFit);
    if (!viewer::isFinite(m)) {
      logger::logW("<Viewer>: set pan zoom, result is not finite!");
      return -1;
    }
    logger::logW(
        "<Viewer>: set pan zoom, now slide %s camera is matrix(%g %g %g %g %g %g), map LTWH(%g,%g->%gx%g) to  "
        "LTWH(%g,%g->%gx%g)",
        fSlideLayer->getCurrentSlideName(), m.getScaleX(), m.getSkewY(), m.getSkewX(), m.getScaleY(),
        m.getTranslateX(), m.getTranslateY(), src->fLeft, src->fTop, src->width(), src->height(), dst->fLeft,
        dst->fTop, dst->width(), dst->height());
    resetCamera(m);
  } else if (c == "zoom in" || c == "zoom out") {
    fFollowMaster = false;
    // The camera is the finished gesture part with the running part applied after it, so a step
    // starts from what the gesture currently amounts to.
    SkMatrix camera = SkMatrix::Concat(fGesture.localM(), fGesture.globalM());
    float s = camera.getMinScale();
    // A camera without scale has no zoom to step from.
    if (!(s > 0) || !std::isfinite(s)) {
      camera = SkMatrix();
      s = 1;
    }
    const SkPoint pivot = camera.mapXY(float(fWindowWidth) * 0.5f, float(fWindowHeight) * 0.5f);
    // The scale is rounded to the nearest quarter step before stepping: 1.1 is 4.4 steps and
    // becomes 4, so zooming in gives 1.25 and zooming out 0.75. The clamp keeps the conversion to
    // int in range and leaves room for the added or subtracted 1.
    const double steps = std::clamp(std::floor(double(s) * 100 / 25 + 0.5), -2147483520.0, 2147483520.0);
    const int n = int(steps) + (c == "zoom in" ? 1 : -1);
    const float z = std::clamp(float(n) * 0.25f, 0.25f, 3.0f);
    // Scaling by z / s brings the present scale s to exactly z, which is held between 0.25 and 3.
    // At scale 3, zooming in therefore gives a factor of 1.
    camera.postScale(z / s, z / s, pivot.fX, pivot.fY);
    resetCamera(camera);
  } else if (c == "zoom to fit" || c == "zoom to selection") {
    fFollowMaster = false;
    const SkRect box = c == "zoom to fit" ? slide->getCommonBBOX() : slide->getSelectionBBOX();
    // A page without content or a selection without extent has nothing to fit. That counts as
    // success but skips the repaint, and following has already been switched off.
    if (!(box.fRight > box.fLeft && box.fTop < box.fBottom)) return 0;
    SkMatrix m;
    const float current = SkMatrix::Concat(fGesture.localM(), fGesture.globalM()).getMinScale();
    // When the fit already equals the current scale, zoomToRect returns false and the camera stays
    // put, though done() still requests a frame.
    if (zoomToRect(box, {fWindowWidth, fWindowHeight}, current, m)) resetCamera(m);
  } else if (c == "follow master viewport") {
    // The flag must be set before the call, since the master's camera is taken only while
    // following.
    fFollowMaster = true;
    followMasterViewport();
  } else if (c == "change nickname") {
    auto nickname = readString(req, "nickname");
    if (!nickname) return -1;
    bool cut = false;
    const std::string name =
        util::cutNickname(*nickname, Singleton<rodezi::ConfigAttrs>::instance()->IndicateNameMaxLength, &cut);
    if (cut) logger::logW("<Viewer>: cut the nick name to \"%s\"", name);
    // The shortened name is given to every page, not just the current one, and a name that yields
    // no page is skipped.
    for (const std::string& page : fSlideLayer->getAllSlideName())
      if (Slide* s = fSlideLayer->getSlide(page.c_str())) s->changeNickname(name);
  } else {
    return -1;
  }
  return done();
}

std::string Viewer::query(const std::string& text) {
  const Json req = parseObject(text);
  const auto name = readString(req, "query");
  if (!name || *name != "page state") return "";
  const auto page = readInt(req, "page");
  if (!page) return "";
  // Pages are addressed by the room's package name followed directly by the number, so page 3 is
  // the package name with "3" appended.
  const std::string pageName = Singleton<RezizodiviRoom>::instance()->package + std::to_string(*page);
  if (Slide* slide = fSlideLayer ? fSlideLayer->getSlide(pageName.c_str()) : nullptr) return slide->getSlideState();
  logger::logE("<Viewer>: query malformed slide \"%s\"", pageName);
  return "";
}

void Viewer::drawing(const std::string& text) {
  Slide* slide = currentSlide();
  if (!slide) {
    logger::logE("<Viewer>: drawing : empty slide, waiting full volume svg dom...");
    return;
  }
  Json attrs = parseObject(text);
  if (!attrs.contains("graph")) return;
  const auto graph = readString(attrs, "graph");
  if (!graph) return;
  // The kind is removed so that setSlideMode receives only the remaining attributes.
  attrs.erase("graph");
  if (*graph == "laser") {
    fCursorLayer->show("laser");
    // The laser lives on the cursor layer alone: the page's mode is left as it was and the routing
    // state is inactive, yet the host is told that a tool is active.
    fToolKind = kInactive;
    tellHost(true);
    return;
  }
  // If the page refuses the mode, the cursor, the tool state and the host all stay with the
  // previous tool.
  if (!slide->setSlideMode(*graph, attrs)) return;
  if (graph->find("freehand") != std::string::npos) {
    const auto opacity = readFloat(attrs, "stroke-opacity");
    // Freehand with a visible transparency shows the brush, otherwise the pen. The tolerance of
    // 1/4096 absorbs rounding, so 0.9999 still counts as opaque while 0.5 does not. A missing
    // opacity means the pen.
    fCursorLayer->show(opacity && std::fabs(*opacity - 1.0f) > 1.0f / 4096 ? "brush" : "pen");
  } else {
    fCursorLayer->show(*graph == "text" ? "text" : "shape");
  }
  fToolKind = kDrawing;
  tellHost(true);
}

// Without a current page nothing switches, not even to inactive, and the host is not told.
void Viewer::switchTool(const char* what, const char* mode, const char* cursor, int kind) {
  Slide* slide = currentSlide();
  if (!slide) {
    logger::logE("<Viewer>: %s : empty slide, waiting full volume svg dom...", what);
    return;
  }
  // A null mode leaves the page's mode untouched. Panning uses this, so the page keeps its drawing
  // or selecting mode while the input routing moves the view.
  if (mode) slide->setSlideMode(mode, nullptr);
  fCursorLayer->show(cursor);
  fToolKind = kind;
  tellHost(kind != kInactive);
}

void Viewer::erasing() { switchTool("erasing", "erasing", "eraser", kErasing); }
void Viewer::selecting() { switchTool("selecting", "select", "select", kSelecting); }
void Viewer::panning() { switchTool("panning", nullptr, "panning", kPanning); }
void Viewer::deactivating() { switchTool("deactivating", "none", "none", kInactive); }
