#pragma once
// What the main meeting window shows while it is a small floating window,
// or follows the user's own screen sharing as one: by the small window's
// size a strip with the speaking bar, one member's video, or the member
// panel; while sharing also the size switch and the microphone button.
// Each part follows only the values it shows and rebuilds when they change.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/meeting/content/conf_render_view.h"
#include "app/meeting/model/data/value_holder.h"

class ConfWindowStateChangeNotifier;

// The window's holders the small content reads, and the member panel it
// shows at its largest size (made on demand; none leaves that space empty).
struct ConfMainSmallContentHolders {
  std::shared_ptr<ConfWindowStateChangeNotifier> window;
  ConfRenderViewHolders views;
  std::function<QWidget*(QWidget* parent)> rightPanel;
};

// One member's video in the small window; a press on it moves the window.
class ConfMainSmallView : public QWidget {
 public:
  ConfMainSmallView(bool isShare, MemberPtr member, ConfRenderViewHolders holders,
                    QWidget* parent = nullptr);
  ~ConfMainSmallView() override;

  bool isShare() const { return isShare_; }
  const MemberPtr& member() const { return member_; }
  ConfRenderView* renderView() const { return render_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  bool isShare_;
  MemberPtr member_;
  // The own camera preview's texture while the own camera is open.
  ValueHolder<std::optional<int64_t>> localPreview_;
  ConfRenderView* render_ = nullptr;
};

class ConfMainSmallContent : public QWidget {
 public:
  static constexpr char kTag[] = "_ConfMainSmallContentState";
  static constexpr int kStripHeight = 40;
  static constexpr int kShareTopBarWidth = 200;
  static constexpr int kShareTopBarHeight = 32;
  static constexpr int kToolBarRoom = 40;

  enum class Form { nothing, normal, minimize, maximum };

  explicit ConfMainSmallContent(ConfMainSmallContentHolders holders, QWidget* parent = nullptr);
  ~ConfMainSmallContent() override;

  Form form() const { return form_; }
  bool sharing() const { return sharing_.value_or(false); }
  // The size switch while sharing, null otherwise.
  QWidget* switchButton() const { return switch_; }
  // The strip of microphone button and speaking bar, null when the form has none.
  QWidget* strip() const { return strip_; }
  QWidget* micButton() const { return mic_; }
  QWidget* speakingBar() const { return speaking_; }
  // The member's video, null while it shows none.
  ConfMainSmallView* memberView() const;
  QWidget* memberSlot() const { return slot_; }
  // The small window's tool bar, and the holder that hides it while sharing
  // (the bar itself while not sharing).
  QWidget* toolBar() const { return toolBar_; }
  QWidget* toolBarRoom() const { return toolBarRoom_; }
  QWidget* rightPanel() const { return panel_; }
  int formBuilds() const { return formBuilds_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct Key;
  void follow();
  void build();
  void buildStrip(QWidget* parent, bool sharing);
  void place();
  void pointerLeft(QPointF position);

  ConfMainSmallContentHolders holders_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<Key> key_;
  std::optional<bool> sharing_;
  Form form_ = Form::nothing;
  int formBuilds_ = 0;
  QWidget* body_ = nullptr;
  QWidget* switch_ = nullptr;
  QWidget* strip_ = nullptr;
  QWidget* mic_ = nullptr;
  QWidget* speaking_ = nullptr;
  QWidget* slot_ = nullptr;
  QWidget* toolBar_ = nullptr;
  QWidget* toolBarRoom_ = nullptr;
  QWidget* panel_ = nullptr;
};
