#pragma once
// The guide that offers to share the meeting's linked document as a
// knowledge share: the document's name, which opens it, and Start. It stays
// until its close button, Start, or the tool bar takes it down.
#include <functional>
#include <memory>

#include "app/meeting/bars/conf_guide_popup.h"

class ConfMainContentStateChangeNotifier;

class ConfStartLumShareGuide : public ConfGuidePopup {
 public:
  static constexpr QSizeF kSize{288, 76};
  static constexpr unsigned kColor = 0xFF2B2D33;

  ConfStartLumShareGuide(QWidget* context, std::shared_ptr<ConfMainContentStateChangeNotifier> content);

  QWidget* buildCustomContent(QWidget* context) override;

 private:
  QWidget* buildTitle(QWidget* parent);
  QWidget* buildCloseButton(QWidget* parent);
  QWidget* buildLUMLink(QWidget* parent);
  QWidget* buildShareButton(QWidget* parent);
  void openDocument();

  std::shared_ptr<ConfMainContentStateChangeNotifier> content_;
};
