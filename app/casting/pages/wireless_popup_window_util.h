#pragma once
// The casting window's floating pop-ups: the room search's results and the
// two cast-mode tips, one of each at a time.
#include <QPointer>
#include <QWidget>

class LayerLink;

class WirelessPopupWindowUtil {
 public:
  // Closes the results shown so far and shows `content` in the window of
  // `context`, at the anchor's point; the window takes ownership.
  static void showSearchResultOverlay(QWidget* context, QWidget* content, const LayerLink& anchor);
  static void clearSearchResultOverlay();
  // The results, then the mirror-mode tip, then the extend-mode tip.
  static void clearOverlay();

  static QWidget* searchResultOverlay() { return searchResult_; }

 private:
  static void clear(QPointer<QWidget>& slot);
  static inline QPointer<QWidget> searchResult_;
  static inline QPointer<QWidget> mirrorTip_;
  static inline QPointer<QWidget> extendTip_;
};
