#pragma once
// The control bar over shared content: who shares and who speaks, and as
// many controls as the width allows (unpin, zoom, mark, the knowledge
// share's page controls), with a "more" button for those that no longer
// fit. A press on the bar outside its buttons moves the window, a double
// click in the speaker layout toggles the zoomed window style.
#include <QWidget>
#include <functional>
#include <optional>

#include "app/meeting/bars/lum_share_controls.h"
#include "app/meeting/model/data/meeting_enums.h"

class ConfSpeakingBar;
class DesktopGestureDetector;
class _HoverTipImageState;

enum class ConfControlAdapterBarSize { small, normal, large };

using ShareKind = std::optional<ZelkMeetingForceMasterType>;

ConfControlAdapterBarSize controlBarSizeForWidth(double width);
// Above 587 the medium bar shows its full row.
bool normalBarShowsFullRow(double width);
// The sharer's name as the bar shows it: at most 15 characters, then "...".
QString shortSharerName(const QString& name);

// The split button of the mark control: the main part and the arrow, each
// with its own hover and pressed look.
class ConfControlBarButton : public QWidget {
 public:
  using TapHandler = std::function<void(QRectF)>;
  ConfControlBarButton(TapHandler onMainTap, TapHandler onArrowTap, QString label, QString tooltip,
                       bool enabled, QWidget* parent = nullptr);

  bool mainPressed = false, arrowPressed = false, mainHovered = false, arrowHovered = false;
  bool enabled() const { return enabled_; }
  QWidget* mainPart() const { return main_; }
  QWidget* arrowPart() const { return arrow_; }
  QWidget* labelView() const { return label_; }
  static QColor partColor(bool enabled, bool pressed, bool hovered);

  // Called by the parts.
  void setFlag(bool& flag, bool value);
  void mainTapped();
  void arrowTapped();
  void mainEntered();
  void mainLeft();

 private:
  TapHandler onMainTap_, onArrowTap_;
  QString tooltip_;
  bool enabled_;
  QWidget* main_ = nullptr;
  QWidget* arrow_ = nullptr;
  QWidget* label_ = nullptr;
};

// The mark button, enabled while marking is available.
class ConfControlAnnotationWidget : public ShareBarPart {
 public:
  explicit ConfControlAnnotationWidget(ShareBarContext context, QWidget* parent = nullptr);
  ConfControlBarButton* button() const { return button_; }

 protected:
  void refresh() override;

 private:
  std::optional<bool> enable_;
  ConfControlBarButton* button_ = nullptr;
};

// The sharer text, a gap of 12 and the mark button.
class ShareMeetingInfoWidget : public ShareBarPart {
 public:
  explicit ShareMeetingInfoWidget(ShareBarContext context, QWidget* parent = nullptr);
  QString text() const;
  ConfControlAnnotationWidget* markButton() const { return mark_; }

 protected:
  void refresh() override;

 private:
  std::optional<std::pair<int64_t, std::string>> shown_;
  QWidget* text_ = nullptr;
  QString fullText_;
  ConfControlAnnotationWidget* mark_ = nullptr;
};

class CancelShareDingWidget : public QWidget {
 public:
  CancelShareDingWidget(ShareBarContext context, ShareKind kind, QWidget* parent = nullptr);
  _HoverTipImageState* button() const { return button_; }

 private:
  _HoverTipImageState* button_ = nullptr;
};

class ConfControlBarMore : public QWidget {
 public:
  ConfControlBarMore(ShareBarContext context, ShareKind kind, QWidget* parent = nullptr);
  _HoverTipImageState* button() const { return button_; }

 private:
  _HoverTipImageState* button_ = nullptr;
};

// The wide bar of a shared screen or rezizodivi, or of a knowledge share.
class ConfControlBar : public QWidget {
 public:
  explicit ConfControlBar(ShareBarContext context, QWidget* parent = nullptr);
  ConfControlBar(ShareBarContext context, bool lumShare, QWidget* parent);
  QWidget* left() const { return left_; }
  QWidget* centre() const { return centre_; }
  ConfSpeakingBar* speakingBar() const { return speaking_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* left_ = nullptr;
  QWidget* centre_ = nullptr;
  ConfSpeakingBar* speaking_ = nullptr;
};

class ConfControlLumshareBar : public ConfControlBar {
 public:
  explicit ConfControlLumshareBar(ShareBarContext context, QWidget* parent = nullptr)
      : ConfControlBar(std::move(context), true, parent) {}
};

class ConfControlBarNormalWidget : public QWidget {
 public:
  ConfControlBarNormalWidget(ShareBarContext context, ShareKind kind, QWidget* parent = nullptr);
  bool showsFullRow() const { return fullRow_.value_or(false); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build(bool fullRow);
  ShareBarContext context_;
  ShareKind kind_;
  std::optional<bool> fullRow_;
};

class ConfControlSmallBar : public QWidget {
 public:
  ConfControlSmallBar(ShareBarContext context, ShareKind kind, QWidget* parent = nullptr);
};

// The entry: 32 high on #343538, picking a bar by its width and the kind.
class ConfShareControlAdapterBar : public QWidget {
 public:
  static constexpr int kHeight = 32;
  ConfShareControlAdapterBar(ShareBarContext context, ShareKind kind, QWidget* parent = nullptr);
  std::optional<ConfControlAdapterBarSize> sizeClass() const { return size_; }
  QWidget* bar() const { return bar_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void pick(double width);
  ShareBarContext context_;
  ShareKind kind_;
  std::optional<ConfControlAdapterBarSize> size_;
  DesktopGestureDetector* gestures_ = nullptr;
  QWidget* holder_ = nullptr;
  QWidget* bar_ = nullptr;
};
