#pragma once
// The guide that announces the conference noise reduction: a title and a
// lower panel with the text and a button that opens the setting. It has no
// close icon; any other tap on the window closes it.
#include <functional>

#include "app/meeting/bars/conf_guide_popup.h"

class ConfGuideNoiseReduction : public ConfGuidePopup {
 public:
  static constexpr int kMaxLines = 6;

  ConfGuideNoiseReduction(QWidget* context, std::function<void()> close, std::function<void()> setup);

  QWidget* buildCustomContent(QWidget* context) override;

  bool _isEnglishLocal() const;
  QString _getTitle() const;
  QString _getContent() const;
  double _getGuideWidth() const { return _isEnglishLocal() ? 318 : 240; }
  double _getGuideHeight();
  // At most kMaxLines lines at the guide's width − 24; 0 for an empty text.
  double calculateTextHeight(const QString& text, const TextStyle& style, double lineHeight) const;
  double titleBlockHeight() const { return titleBlockHeight_; }
  double setupButtonWidth() const { return _isEnglishLocal() ? 90 : 56; }

 private:
  std::function<void()> setup_;
  double titleBlockHeight_ = 0;
};
