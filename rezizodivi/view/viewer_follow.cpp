// A participant shows what the master shows: the master's visible canvas fitted into this
// window, the master's page, and, while following, the master's camera of that page.
#include <cmath>

#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/model/slide.h"
#include "rezizodivi/model/slide_layer.h"
#include "rezizodivi/view/viewer.h"
#include "rezizodivi/view/viewer_event.h"
#include "rezizodivi/view/viewer_helpers.h"

// Brings this window in line with the master in steps that each compare before they act: the fit
// is redone when the master's visible canvas changed, the page is changed when it differs from the
// last one followed, and the page camera is copied while fFollowMaster is set. The master itself
// returns at once. fMasterCanvasRect and fFollowedPage remember what was applied last, so a call
// with an unchanged package neither refits nor reselects. The fit ends up in fAppDefaultMatrix,
// the camera in fGesture.
void Viewer::followMasterViewport() {
  if (Singleton<RezizodiviRoom>::instance()->isMaster()) return;
  if (fAttachedWindow) {
    const SkRect w = fPackage.fWindow;
    const SkMatrix& c = fPackage.fCamera;
    // Used for the log only. A positive x translation is read as bars at the left and right,
    // otherwise the bars are above and below. A 1000x500 window with scale 0.5 and translation
    // (100, 0) gives (1000 - 200) / 0.5 = 1600 by 500 / 0.5 = 1000.
    SkRect preset = w;
    const float s = c.getMinScale();
    if (!c.isIdentity() && s > 0) {
      preset = c.getTranslateX() > 0
                   ? SkRect::MakeWH(std::trunc((w.width() - 2 * c.getTranslateX()) / s), std::trunc(w.height() / s))
                   : SkRect::MakeWH(std::trunc(w.width() / s), std::trunc((w.height() - 2 * c.getTranslateY()) / s));
    }
    // The inverse camera takes the master's window back to the canvas it shows: with those
    // numbers, x from -200 to 1800. A camera without an inverse counts as identity.
    SkMatrix inverse;
    if (c.isIdentity() || !c.invert(&inverse)) inverse = SkMatrix();
    const SkRect r = inverse.mapRect(w);
    if (!(r == fMasterCanvasRect)) {
      const SkRect& old = fMasterCanvasRect;
      logger::logW(
          "<Viewer>: master preset LTWH(%g,%g->%gx%g) canvas coords changed, from LTWH(%g,%g->%gx%g) to "
          "LTWH(%g,%g->%gx%g) ",
          preset.fLeft, preset.fTop, preset.width(), preset.height(), old.fLeft, old.fTop, old.width(), old.height(),
          r.fLeft, r.fTop, r.width(), r.height());
      // old refers to this field, so the log has to come before the assignment.
      fMasterCanvasRect = r;
      if (fViewerEvent)
        fViewerEvent->onMasterCanvasCoordsChanged(int(r.fLeft), int(r.fTop), int(r.width()), int(r.height()));
      fAppDefaultMatrix = SkMatrix();
      const float scale = fAttachedWindow->scaleFactor();
      const int wpx = int(float(fAttachedWindow->width()) * scale);
      const int hpx = int(float(fAttachedWindow->height()) * scale);
      if (wpx > 0 && hpx > 0)
        fAppDefaultMatrix =
            SkMatrix::MakeRectToRect(r, SkRect::MakeWH(float(wpx), float(hpx)), SkMatrix::kCenter_ScaleToFit);
      const SkMatrix& m = fAppDefaultMatrix;
      const SkRect mapped = m.mapRect(r);
      logger::logW(
          "<Viewer>: master canvas coords changed, now matrix(%g %g %g %g %g %g), map canvas LTWH(%g,%g->%gx%g) to "
          "LTWH(%g,%g->%gx%g)",
          m.getScaleX(), m.getSkewY(), m.getSkewX(), m.getScaleY(), m.getTranslateX(), m.getTranslateY(), r.fLeft,
          r.fTop, r.width(), r.height(), mapped.fLeft, mapped.fTop, mapped.width(), mapped.height());
      if (fRequestRepaint) fRequestRepaint();
    }
  }
  if (!fPackage.fSelectPage.equals(fFollowedPage)) {
    selectSlide(fPackage.fSelectPage.c_str());
    // The page counts as followed only once the layer reports it as current; after a failure the
    // next call tries again.
    if (fSlideLayer && fSlideLayer->getCurrentSlideName() == fPackage.fSelectPage.c_str())
      fFollowedPage = fPackage.fSelectPage;
    else
      logger::logE("<Viewer>: change page from %s to %s failed when following master viewport.",
                   fFollowedPage.c_str(), fPackage.fSelectPage.c_str());
  }
  if (!fFollowMaster) return;
  if (Slide* slide = currentSlide()) {
    const SkMatrix camera = slide->getRemoteCamera();
    // A camera with a NaN or infinite entry is dropped, and the gesture keeps the one it has.
    if (viewer::isFinite(camera)) {
      fGesture.reset(camera);
      setPageCamera();
    }
  } else {
    logger::logE("<Viewer>: follow master viewport, but current slide is empty???");
  }
  if (fRequestRepaint) fRequestRepaint();
}
