#pragma once
// The guide pop-up that tells the user of a new AI insight that concerns
// them (a key point of a VIP or of someone they follow, a to-do for them):
// the kind as title, the insight's line, a close icon and a View button.
// Only the close icon dismisses it.
#include <QString>
#include <functional>

#include "app/meeting/bars/conf_guide_popup.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_requests.h"

class ConfGuidePopupAiConclusion : public ConfGuidePopup {
 public:
  static constexpr int kMaxLines = 3;
  static constexpr double kBaseHeight = 85;
  static constexpr double kEnglishWidth = 289;

  ConfGuidePopupAiConclusion(QWidget* context, std::function<void()> close,
                             ConfSubtitleType insightType, QString message,
                             std::function<void()> onView);

  // The title by the insight's kind; empty for another kind.
  static QString titleOf(ConfSubtitleType type);
  // The message's height in the pop-up's text style, at most three lines
  // at the pop-up's width less 24; 0 for an empty text.
  double calculateTextHeight(const QString& text) const;
  QWidget* buildCustomContent(QWidget* context) override;

  ConfSubtitleType insightType() const { return insightType_; }
  const QString& message() const { return message_; }

 private:
  ConfSubtitleType insightType_;
  QString message_;
  std::function<void()> onView_;
};
