#pragma once
// The screen-share bar window's page: the bar state, its host events and
// its forms, drawn as the expanded bar (the meeting buttons over the status
// strip), the strip alone, or the mini float ball.
#include <QWidget>
#include <memory>

#include "app/services/event_bus.h"

class DeskTopBarStateChangeNotifier;
class DeskTopBarWindowChannel;
class DeskTopBarForms;
class ConfGuidePopup;
class QLabel;

class DeskTopBar : public QWidget {
 public:
  static constexpr char kTag[] = "DeskTopBar";

  // Uses the engine's event bus unless given one.
  explicit DeskTopBar(EventBus* eventBus = nullptr, QWidget* parent = nullptr);
  ~DeskTopBar() override;
  // Registers the page class for "/DeskTopBar".
  static void registerPage();

  DeskTopBarStateChangeNotifier& barState() { return *_desktopBarState; }
  DeskTopBarForms& forms() { return *forms_; }
  // The drawn content (the form now shown).
  QWidget* content() const { return content_; }

 protected:
  void showEvent(QShowEvent*) override;
  // The window takes the reported size later: the form stays centred in it.
  void resizeEvent(QResizeEvent*) override;
  // The release of a drag begun on the status strip or the drag handle.
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  void _initChangeNotifier();
  void _initNativeMsgChannel(EventBus& bus);
  void _buildContent();
  void placeContent();
  QWidget* _buildTopBody(QWidget* parent);
  QWidget* _buildBottomBody(QWidget* parent, bool expanded);
  void _onBarChanged();
  void _reportSize();
  // Pressing on the status strip or the drag handle.
  void startDrag();

  std::shared_ptr<DeskTopBarStateChangeNotifier> _desktopBarState;
  std::unique_ptr<DeskTopBarWindowChannel> _windowChannel;
  std::unique_ptr<DeskTopBarForms> forms_;
  std::unique_ptr<ConfGuidePopup> _guidePopup;
  std::vector<EventBus::Subscription> _nativeMsgSubscription;
  QWidget* content_ = nullptr;
  QWidget* hideControl_ = nullptr;
  QLabel* timeLabel_ = nullptr;
  std::string shapeKey_;
  // The last size told to the forms, and the form it was drawn in.
  QSize lastSize_;
  int lastForm_ = -1;
  bool firstFrame_ = false;
  bool dragGrabbed_ = false;
  int listener_ = 0;
};
