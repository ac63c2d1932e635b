/*
 * Places a raster picture or a nested SVG document on the page, from attribute parsing through
 * loading to drawing and picking. Parsing the reference asks the transceiver for the bytes;
 * onRender later calls LoadImage, which decodes them and works out the source and destination
 * rectangles. Both rectangles and the decoded content stay in info_, and once that holds content,
 * later renders draw from it without loading again. Picking, selection and outlines use the stored
 * destination rectangle under the node's transform, so they have nothing to work with until a load
 * has succeeded or setImage was called.
 */
#include "rezizodivi/svg/sk_svg_image.h"

#include <cstring>

#include "platform/gfx/codec/sk_codec.h"
#include "platform/gfx/raster/sk_canvas.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/svg/sk_svg_attribute_parser.h"
#include "rezizodivi/svg/sk_svg_dom.h"
#include "rezizodivi/svg/sk_svg_render_context.h"
#include "rezizodivi/sync/image_transceiver.h"

namespace {

constexpr char kServerPrefix[] = "mqz://res";

// Compares the prefix's 9 characters without its terminator, so longer names that start with it
// match. A changed prefix needs a changed count.
bool isServerName(const SkString& s) { return std::strncmp(s.c_str(), kServerPrefix, 9) == 0; }

// The codecs report refused and damaged pictures; they reach the board's log.
void installCodecReporter() {
  // The initialiser of a local static runs once, even when several threads arrive together, so
  // repeated loads do not register the reporter again.
  static bool installed = [] {
    SkCodec::SetErrorReporter([](const char* line) { logger::logE("<SVGImage>: %s", line); });
    return true;
  }();
  (void)installed;
}

// Where the source lands once fitted: the matrix's result is moved by the viewport's corner. If
// the matrix doubles a 100x50 source at the origin and the viewport starts at (10,20), the result
// is 200x100 at (10,20).
SkRect sourceFitted(const SkRect& src, const SkRect& viewport, const SkSVGPreserveAspectRatio& par) {
  SkMatrix m = ComputeViewboxMatrix(src, viewport, par);
  return m.mapRect(src).makeOffset(viewport.fLeft, viewport.fTop);
}

}  // namespace

SkSVGImage::~SkSVGImage() {
  if (href_.type() == SkSVGIRI::Type::kNonlocal) {
    // Clones share the content by reference count, so only the last holder unloads the cache
    // entry; a node that never loaded counts as alone. The test must come before the resets below,
    // which clear the pointers it reads.
    bool alone = info_.fImage ? info_.fImage->unique() : info_.fDOM ? info_.fDOM->unique() : true;
    if (alone) {
      if (auto* transceiver = Singleton<ImageTransceiver>::existing()) transceiver->unloadFromCache(href_.iri());
    }
  }
  info_.fDOM.reset();
  info_.fImage.reset();
}

bool SkSVGImage::parseAndSetAttribute(const char* name, const char* value) {
  if (SkSVGAttributeParser::parseNamed("x", name, value, &x_) || SkSVGAttributeParser::parseNamed("y", name, value, &y_) ||
      SkSVGAttributeParser::parseNamed("width", name, value, &width_) ||
      SkSVGAttributeParser::parseNamed("height", name, value, &height_) ||
      SkSVGAttributeParser::parseNamed("preserveAspectRatio", name, value, &par_))
    return true;
  if (SkSVGAttributeParser::parseNamed("xlink:href", name, value, &href_)) {
    // Asked for at parse time, ahead of the first render. setHref and copyAttributes only assign
    // the reference and send no request.
    if (href_.type() != SkSVGIRI::Type::kLocal) Singleton<ImageTransceiver>::instance()->loadFromServer(href_.iri());
    return true;
  }
  return SkSVGTransformableNode::parseAndSetAttribute(name, value);
}

// A target that is null or not an image is left untouched, without even the common attributes.
void SkSVGImage::copyAttributes(sk_sp<SkSVGNode>& target) {
  auto* t = target && target->tag() == SkSVGTag::kImage ? static_cast<SkSVGImage*>(target.get()) : nullptr;
  if (!t) return;
  if (t != this) {
    t->info_.fDOM = info_.fDOM;
    t->info_.fImage = info_.fImage;
  }
  t->info_.fSrc = info_.fSrc;
  t->info_.fDst = info_.fDst;
  t->x_ = x_, t->y_ = y_, t->width_ = width_, t->height_ = height_;
  t->href_ = href_;
  t->par_ = par_;
  SkSVGTransformableNode::copyAttributes(target);
}

// A clone of a loaded image counts as loaded at once, so it draws the shared content without
// decoding it again.
sk_sp<SkSVGNode> SkSVGImage::cloneNode() {
  sk_sp<SkSVGNode> clone = Make();
  copyAttributes(clone);
  return clone;
}

// Leaves fSrc and any nested document alone: onRender looks at fImage first and draws the whole
// picture into fDst.
void SkSVGImage::setImage(sk_sp<SkImage> image, SkRect dst) {
  info_.fImage = std::move(image);
  info_.fDst = dst;
}

bool SkSVGImage::onPrepareToRender(SkSVGRenderContext* ctx) const {
  // A picture given through setImage has no reference, so loaded content counts as well. The
  // comparisons are written as !(x > 0) so that NaN is refused along with zero and negative sizes.
  bool content = !href_.iri().isEmpty() || loaded();
  if (!content || !(width_.value() > 0) || !(height_.value() > 0)) return false;
  return SkSVGTransformableNode::onPrepareToRender(ctx);
}

void SkSVGImage::onRender(const SkSVGRenderContext& ctx) const {
  SkRect viewport = ctx.lengthContext().resolveRect(x_, y_, width_, height_);
  if (!loaded()) {
    // A failed load leaves info_ empty, so the next render tries again. The viewport matters only
    // here: once content is held, fDst no longer follows x, y, width or height.
    ImageInfo info = LoadImage(ctx.resourceProvider(), href_, viewport, par_);
    info_ = std::move(info);
    // A server name gets no error line, since its bytes may still be on their way.
    if (!loaded() && !isServerName(href_.iri())) {
      logger::logE("<SVGImage>: can't render image: load image failed. id %s", getId().c_str());
      return;
    }
    logger::logI("<SVGImage>: %s load image done! src x,y->wxh {%f,%f->%fx%f}, dst {%f,%f->%fx%f}", getId().c_str(),
                 info_.fSrc.fLeft, info_.fSrc.fTop, info_.fSrc.width(), info_.fSrc.height(), info_.fDst.fLeft,
                 info_.fDst.fTop, info_.fDst.width(), info_.fDst.height());
    if (!loaded()) return;  // a server image not in the cache yet: tried again next time
  }
  SkCanvas* canvas = ctx.canvas();
  if (!canvas) return;
  if (info_.fImage) {
    canvas->drawImageRect(info_.fImage, info_.fDst, SkSamplingOptions(SkFilterMode::kLinear, SkMipmapMode::kNone));
    return;
  }
  // Maps the nested document's units onto fDst. The aspect ratio was settled when fDst was
  // computed, so a plain fill is enough: with a 100x50 source and a 200x100 destination at
  // (10,20), point (50,25) lands on (110,70). Restoring to the saved count also drops any saves
  // the nested render left open.
  int count = canvas->save();
  canvas->concat(SkMatrix::MakeRectToRect(info_.fSrc, info_.fDst, SkMatrix::kFill_ScaleToFit));
  info_.fDOM->render(canvas);
  canvas->restoreToCount(count);
}

// Comes from the attributes, not fDst, so it is available before loading and covers the whole
// viewport even where the fitted picture fills only part of it.
SkRect SkSVGImage::onObjectBoundingBox(const SkSVGRenderContext& ctx) const {
  return ctx.lengthContext().resolveRect(x_, y_, width_, height_);
}

SkSVGImage::ImageInfo SkSVGImage::LoadImage(const sk_sp<skresources::ResourceProvider>& rp, const SkSVGIRI& href,
                                            const SkRect& viewport, const SkSVGPreserveAspectRatio& par) {
  installCodecReporter();
  ImageInfo info;
  switch (href.type()) {
    case SkSVGIRI::Type::kNonlocal: {
      SkString data = Singleton<ImageTransceiver>::instance()->loadFromCache(href.iri());
      if (data.isEmpty()) return info;
      // The cached text is itself a data URI, so this recursion goes one level deep: the second
      // call takes the kDataURI case.
      return LoadImage(rp, SkSVGIRI(SkSVGIRI::Type::kDataURI, data), viewport, par);
    }
    case SkSVGIRI::Type::kDataURI:
      break;
    default:
      logger::logE("<SVGImage>: error loading image: unhandled iri type %d.", int(href.type()));
      return info;
  }
  if (!rp) return info;
  SkSize source;
  // Matches exactly these 25 characters; any other data URI is handed to the raster branch.
  if (std::strncmp(href.iri().c_str(), "data:image/svg+xml;base64", 25) == 0) {
    sk_sp<SkData> bytes = rp->load("", href.iri().c_str());
    if (!bytes) return info;
    SkMemoryStream stream(bytes);
    sk_sp<SkSVGDOM> dom = SkSVGDOM::Builder().setResourceProvider(rp).make(stream);
    if (!dom) return info;  // no document could be built: nothing to show
    const auto& root = dom->getRoot();
    SkSize container = dom->containerSize();
    // The view box only goes to the log; the source size comes from the container size.
    if (root->getViewBox().isValid()) {
      const SkRect& vb = *root->getViewBox();
      logger::logI("<SkSVGImage>: parse svg \"%s\" data uri done. dom container size %gx%g, viewbox LT %g,%g -> RB %g,%g",
                   root->getId().c_str(), container.width(), container.height(), vb.fLeft, vb.fTop, vb.fRight, vb.fBottom);
    } else {
      logger::logI("<SkSVGImage>: parse svg \"%s\" data uri done. dom container size %gx%g", root->getId().c_str(),
                   container.width(), container.height());
    }
    // A document without a usable size of its own takes the viewport's, so fSrc is not empty. In a
    // 300x200 viewport it is laid out at 300x200. This must happen before the size is copied to
    // source.
    if (!(container.width() > 0) || !(container.height() > 0)) {
      dom->setContainerSize(viewport.size());
      container = viewport.size();
    }
    source = container;
    info.fDOM = std::move(dom);
  } else {
    sk_sp<skresources::ImageAsset> asset = rp->loadImageAsset("", href.iri().c_str(), "");
    if (!asset) {
      logger::logE("<SkSVGImage>: parse binary image data uri failed!!!");
      return info;
    }
    // Only this one frame is kept, so an animated picture stands still.
    sk_sp<SkImage> image = asset->getFrame(0);
    if (!image) {
      logger::logE("<SVGImage>: failed to load image.");
      return info;
    }
    logger::logI("<SkSVGImage>: parse binary image data uri done. image viewbox LT %d,%d -> RB %d,%d", 0, 0,
                 image->width(), image->height());
    source = SkSize::Make(float(image->width()), float(image->height()));
    info.fImage = std::move(image);
  }
  info.fSrc = SkRect::MakeWH(source.width(), source.height());
  info.fDst = sourceFitted(info.fSrc, viewport, par);
  return info;
}

// Reads the node's own attributes only; a hidden ancestor is not considered here.
bool SkSVGImage::shown() const {
  const auto& p = presentationAttributes();
  if (p.fVisibility.isValue() && p.fVisibility->type() == SkSVGVisibility::Type::kHidden) return false;
  if (p.fDisplay.isValue() && *p.fDisplay == SkSVGDisplay::kNone) return false;
  return loaded();
}

bool SkSVGImage::isMouseTarget(const SkSVGLengthContext&, SkPoint p) {
  if (!shown()) return false;
  const SkMatrix& t = getTransform();
  // A cheap test against the upright box around the transformed picture; the exact test follows in
  // the picture's own coordinates. For a 100x100 square at the origin turned by 45 degrees,
  // (60,10) passes here but maps back to about (49.5,-35.4) and is refused.
  if (!t.mapRect(info_.fDst).contains(p.fX, p.fY)) return false;
  SkMatrix inverse;
  if (t.isIdentity() || !t.invert(&inverse)) inverse = SkMatrix();
  SkPoint local = inverse.mapPoint(p);
  return info_.fDst.contains(local.fX, local.fY);
}

SkRect SkSVGImage::canvasCoordsBBox() { return getTransform().mapRect(info_.fDst); }

// The whole transformed box must lie inside the selection; overlapping is not enough. Before
// loading the box is empty, so the node cannot be selected.
bool SkSVGImage::isContainedInBBox(const SkSVGLengthContext&, SkRect rect) {
  SkRect box = canvasCoordsBBox();
  return !box.isEmpty() && !rect.isEmpty() && rect.contains(box);
}

// Corners in order around the rectangle from the top left, then the centre as fifth point, all
// moved by the transform. Callers get turned corners here, not the upright box.
std::vector<SkPoint> SkSVGImage::canvasCoordsOutline(const SkSVGLengthContext&) {
  const SkRect& d = info_.fDst;
  std::vector<SkPoint> pts = {{d.fLeft, d.fTop}, {d.fRight, d.fTop}, {d.fRight, d.fBottom}, {d.fLeft, d.fBottom}, d.center()};
  if (!getTransform().isIdentity()) getTransform().mapPoints(pts.data(), int(pts.size()));
  return pts;
}

SkPoint SkSVGImage::promptPosition(const SkSVGLengthContext&) {
  if (!loaded()) return {0, 0};
  SkRect box = canvasCoordsBBox();
  return {box.fLeft, box.fTop};
}
