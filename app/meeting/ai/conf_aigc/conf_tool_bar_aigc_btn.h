#pragma once
// The tool bars' AI-minutes button: a resting picture or animation that
// plays a hover, tap or state-change animation once and then rests again.
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/meeting/ai/conf_aigc/build_passes.h"
#include "app/shell/controls/tap_slop.h"

class AnimationController;
enum class AnimationStatus;

enum class AnimationState { none = 0, normal = 1, hover = 2, tap = 3, tigger = 4 };

class _ConfToolBarAIGCBtnState;

struct ConfToolBarAIGCBtn {
  // Rectangles are the button's, in its window's coordinates.
  std::function<void(QRectF)> onTap;
  // A name ending in ".svg" rests on the spinning icon.
  QString normalAsset;
  QString hoverAsset;
  QString tapAsset;
  // While set, hover and tap play nothing.
  std::optional<QString> triggerAsset;
  std::function<void(QRectF)> onHover;
  std::function<void()> onExit;
  std::function<void()> onMouseDown;
  std::function<void()> onTriggerEnd;
  bool useNativePlayer = false;
  std::vector<QString> nativeAnchor;

  _ConfToolBarAIGCBtnState* createState(QWidget* parent = nullptr) const;
};

class _ConfToolBarAIGCBtnState : public QWidget {
 public:
  static constexpr int kWidth = 54;
  static constexpr int kHeight = 52;
  static constexpr int kPictureWidth = 46;

  explicit _ConfToolBarAIGCBtnState(ConfToolBarAIGCBtn widget, QWidget* parent = nullptr);
  ~_ConfToolBarAIGCBtnState() override;

  // The creator's new settings (other assets for another AI-minutes state);
  // a trigger asset starts its animation.
  void didUpdateWidget(ConfToolBarAIGCBtn widget);

  const ConfToolBarAIGCBtn& widget() const { return widget_; }
  bool isHovered() const { return isHovered_; }
  bool isTapped() const { return isTapped_; }
  bool isFirstShow() const { return isFirstShow_; }
  AnimationState animationState() const { return animationState_; }
  const AnimationController& controller() const { return *controller_; }
  // What the button shows now.
  QWidget* content() const { return content_; }
  // The asset shown, or the spinning icon's picture.
  QString shownAsset() const { return shownAsset_; }
  QRectF pictureRect() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void rebuild();
  void build();
  void playOnce(const QString& asset, AnimationState state);
  void onStatus(AnimationStatus status);
  QRectF windowRect() const;

  ConfToolBarAIGCBtn widget_;
  bool isHovered_ = false;
  bool isTapped_ = false;
  bool isFirstShow_ = true;
  AnimationState animationState_ = AnimationState::none;
  std::unique_ptr<AnimationController> controller_;
  QWidget* content_ = nullptr;
  QString shownAsset_;
  BuildPasses passes_;
  bool looping_ = false;
  // A press on the picture is a tap while it stays near where it went down.
  TapSlop tap_;
  // A trigger animation that could not be read: it counts as ended once,
  // and the button rests until the creator gives another.
  std::optional<QString> brokenTrigger_;
};
