#pragma once
// The cast-mode selector (mirror or extend) and the tip that explains an
// option.
#include <QWidget>
#include <functional>
#include <string>

#include "app/shell/controls/layer_link.h"

class OneLineText;

// One option: its check box, label and tip icon. The tip icon leads `link`.
class CastModeItemWidget : public QWidget {
 public:
  CastModeItemWidget(bool selected, const std::string& label, std::function<void()> onCheck,
                     std::function<void()> onTip, LayerLink* link, QWidget* parent = nullptr);
  bool selected() const { return selected_; }
  QWidget* checkBox() const { return check_; }
  QWidget* tipIcon() const { return tip_; }
  OneLineText* label() const { return label_; }

 private:
  bool selected_;
  QWidget* check_ = nullptr;
  QWidget* tip_ = nullptr;
  OneLineText* label_ = nullptr;
};

// The two options side by side, following the window's cast mode.
class CastModeSelectWidget : public QWidget {
 public:
  explicit CastModeSelectWidget(QWidget* parent = nullptr);
  ~CastModeSelectWidget() override;
  CastModeItemWidget* mirrorOption() const { return mirror_; }
  CastModeItemWidget* extendOption() const { return extend_; }

 private:
  void build();

  LayerLink mirrorLink_;
  LayerLink extendLink_;
  CastModeItemWidget* mirror_ = nullptr;
  CastModeItemWidget* extend_ = nullptr;
  uint64_t listener_ = 0;
};

// 246 wide and 200 high, taller when its texts need it; the pointer at the
// top edge when it opens below its anchor, at the bottom edge when above.
class CastModeTipWidget : public QWidget {
 public:
  CastModeTipWidget(const std::string& title, const char* image, const std::string& tip, bool showBelow,
                    QWidget* parent = nullptr);
  bool showsBelow() const { return below_; }
  QWidget* pointer() const { return pointer_; }
  QWidget* body() const { return body_; }

 private:
  bool below_;
  QWidget* pointer_ = nullptr;
  QWidget* body_ = nullptr;
};
