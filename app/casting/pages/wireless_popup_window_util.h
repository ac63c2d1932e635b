#pragma once
// The casting window's floating pop-ups: the room search's results and the
// two cast-mode tips, one of each at a time.
#include <QPointer>
#include <QWidget>
#include <string>

class LayerLink;

class WirelessPopupWindowUtil {
 public:
  // Closes the results shown so far and shows `content` in the window of
  // `context`, its top centre 6 px above the anchor's point; the window
  // takes ownership.
  static void showSearchResultOverlay(QWidget* context, QWidget* content, const LayerLink& anchor);
  static void clearSearchResultOverlay();
  // Replaces the tip of the same kind: below `option` when there is room in
  // the window, else above it, pointing at the tip icon that leads `link`.
  static void showMirrorCastModeTipOverlay(QWidget* context, QWidget* option, const LayerLink& link,
                                           const std::string& tip, const std::string& title);
  static void showExtendCastModeTipOverlay(QWidget* context, QWidget* option, const LayerLink& link,
                                           const std::string& tip, const std::string& title);
  static bool _castModeTipShowFromBottom(QWidget* option, QWidget* context);
  // The results, then the mirror-mode tip, then the extend-mode tip.
  static void clearOverlay();

  static QWidget* searchResultOverlay() { return searchResult_; }
  static QWidget* mirrorTipOverlay() { return mirrorTip_; }
  static QWidget* extendTipOverlay() { return extendTip_; }

 private:
  static void clear(QPointer<QWidget>& slot);
  static void showTip(QPointer<QWidget>& slot, QWidget* context, QWidget* option, const LayerLink& link,
                      const std::string& tip, const std::string& title, const char* image);
  static inline QPointer<QWidget> searchResult_;
  static inline QPointer<QWidget> mirrorTip_;
  static inline QPointer<QWidget> extendTip_;
};
