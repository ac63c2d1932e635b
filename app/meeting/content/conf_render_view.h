#pragma once
// The one view of a meeting member in the main window: the camera video
// while it runs, else the avatar with its speaking wave, or what the member
// shares; over it the member's state text and the name tag with the role,
// microphone, sharing, pin and network marks. It draws the texture its
// stream-id holder names and never creates or releases one. Each part
// rebuilds only when the one value it shows changes.
#include <QColor>
#include <QMarginsF>
#include <QSizeF>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/model/data/value_holder.h"
#include "app/meeting/content/shared_content_widgets.h"

class ConfMainContentStateChangeNotifier;
class ConfMemberListViewModel;
class ConfRezizOdiviStateChangeNotifier;
class ConfToolBarStateChangeNotifier;
class QLabel;

enum class ConfRenderViewFrom { gallery, master, small, videoList };
enum class ConfRenderViewTagAlignment { start, center };

struct ConfRenderViewParams {
  MemberPtr member;
  std::function<void(const MemberPtr&)> onDoubleTap;
  QColor backgroundColor = Qt::black;
  QSizeF headIconSize{48, 48};
  // Left, top, right and bottom insets of the area the avatar is centred in.
  QMarginsF headIconPosition;
  QSizeF speakingWaveSize{100, 100};
  bool isBlueDingIcon = false;
  // Not owned; the member's holders live as long as the member.
  ValueHolder<std::optional<int64_t>>* streamId = nullptr;
  double descFontSize = 12;
  // Only the left and bottom are read.
  QMarginsF bottomTagPosition;
  bool isShare = false;
  ConfRenderViewTagAlignment bottomTagAlignment = ConfRenderViewTagAlignment::start;
  ConfRenderViewFrom from = ConfRenderViewFrom::videoList;
  std::optional<QSizeF> itemSize;
};

// The main window's holders the view reads; any may be null.
struct ConfRenderViewHolders {
  std::shared_ptr<ConfMainContentStateChangeNotifier> content;
  std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar;
  std::shared_ptr<ConfMemberListViewModel> members;
  std::shared_ptr<ConfRezizOdiviStateChangeNotifier> board;
};

class ConfMemberHeadWidget;

class ConfRenderView : public QWidget {
 public:
  enum class VideoLayer { avatar, video, lumShare, rezizOdivi, screen };
  struct Marks {
    std::optional<QString> hostTag;
    bool micMuted = false;
    bool micError = false;
    bool sharing = false;
    bool pin = false;
    std::optional<MemberNetworkStatus> network;
    bool operator==(const Marks&) const = default;
  };

  ConfRenderView(ConfRenderViewParams params, ConfRenderViewHolders holders,
                 QWidget* parent = nullptr);
  ~ConfRenderView() override;

  const ConfRenderViewParams& params() const { return params_; }
  VideoLayer videoLayer() const { return layerKind_; }
  QWidget* videoLayerView() const { return layer_; }
  bool showsSpeakingWave() const;
  bool showsTempLeave() const;
  // The avatar while the avatar layer shows; null otherwise.
  ConfMemberHeadWidget* avatarView() const;
  // The temporary-leave text, empty when not shown.
  QString tempLeaveText() const;
  // The member-state text over the avatar, empty when not shown.
  QString stateText() const;
  QString nameText() const;
  QWidget* nameLabel() const { return name_; }
  const Marks& marks() const { return marks_; }
  bool showsGradient() const { return gradient_; }
  // How often each part was built, for the rebuild rules.
  int layerBuilds() const { return layerBuilds_; }
  int nameBuilds() const { return nameBuilds_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Seen;
  void refresh();
  void buildLayer();
  QWidget* buildAvatarBlock(QWidget* parent);
  void buildOverlay();
  void buildTag();
  void buildName();
  void placeAll();
  void secondaryTap();
  bool micErrorForMe() const;
  bool inCall() const;
  Marks computeMarks() const;
  bool computeGradient() const;
  bool nameCardAllowed() const;

  ConfRenderViewParams params_;
  ConfRenderViewHolders holders_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<Seen> seen_;
  VideoLayer layerKind_ = VideoLayer::avatar;
  QWidget* layer_ = nullptr;
  QWidget* wave_ = nullptr;
  QLabel* tempLeave_ = nullptr;
  QLabel* state_ = nullptr;
  QWidget* tag_ = nullptr;
  QWidget* tagRow_ = nullptr;
  QLabel* name_ = nullptr;
  Marks marks_;
  bool gradient_ = false;
  bool waveWanted_ = false;
  int layerBuilds_ = 0;
  int nameBuilds_ = 0;
  // The double click and the right click, each when its click ends.
  SharedContentTaps taps_;
};
