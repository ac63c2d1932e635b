#pragma once
// The guide over AI Notes for a participant who joined late: what the
// meeting discusses now, what it discussed before, and where the user was
// mentioned, with View, which opens the AI notes there. Only its close icon
// and the tool bar take it down.
#include <QString>
#include <functional>
#include <optional>

#include "app/meeting/bars/conf_guide_popup.h"

class AnimationController;
class LottieAssetView;

class ConfGuidePopupJoinMidWay : public ConfGuidePopup {
 public:
  static constexpr double kEnglishWidth = 320;
  static constexpr double kWidth = 252;
  static constexpr double kBaseHeight = 85;
  static constexpr char kAnimation[] = "images/meeting/guide/aigc_record_guide_json.json";
  static constexpr int kAnimationSide = 30;

  ConfGuidePopupJoinMidWay(QWidget* context, std::function<void()> close,
                           std::optional<QString> topic, std::function<void()> onView,
                           std::optional<QString> recentText, std::optional<QString> mentionText);

  QWidget* buildCustomContent(QWidget* context) override;
  // The guide's animation, played once by `played` (which starts it) and
  // resting on its last frame.
  static LottieAssetView* _getAnimation(QWidget* parent, AnimationController& played);

  const std::optional<QString>& topic() const { return topic_; }
  const std::optional<QString>& recentText() const { return recentText_; }
  const std::optional<QString>& mentionText() const { return mentionText_; }

 private:
  // Null for a row without a value.
  QWidget* _buildRowContent(QWidget* parent, const QString& label,
                            const std::optional<QString>& value) const;

  QString currentTip_;
  QString recentTip_;
  QString mentionTip_;
  std::optional<QString> topic_;
  std::optional<QString> recentText_;
  std::optional<QString> mentionText_;
  std::function<void()> onView_;
};
