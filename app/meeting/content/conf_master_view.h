#pragma once
// The master member's large view in the main area: the render view and,
// while the member is pinned (speaker or all), the button that un-pins it.
#include <QWidget>
#include <functional>
#include <memory>

#include "app/meeting/content/conf_render_view.h"
#include "app/meeting/model/data/meeting_enums.h"

class _HoverImageButtonState;

class ConfMasterView : public QWidget {
 public:
  static constexpr int kStickSize = 28;
  static constexpr int kStickLeft = 16;
  static constexpr int kStickBottom = 37;

  ConfMasterView(MemberPtr member, std::function<void()> onDoubleTap,
                 ConfRenderViewHolders holders, QWidget* parent = nullptr);
  ~ConfMasterView() override;

  ConfRenderView* renderView() const { return render_; }
  // Null unless the force master type pins the member.
  _HoverImageButtonState* stickButton() const { return stick_; }
  int stickBuilds() const { return stickBuilds_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void followForceMaster();
  void placeStick();

  MemberPtr member_;
  ConfRenderViewHolders holders_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // The own camera preview's texture while the own camera is open.
  ValueHolder<std::optional<int64_t>> localPreview_;
  ConfRenderView* render_ = nullptr;
  _HoverImageButtonState* stick_ = nullptr;
  std::optional<ZelkMeetingForceMasterType> shownType_;
  int stickBuilds_ = 0;
};
