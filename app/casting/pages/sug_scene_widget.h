#pragma once
// The rooms of the user's meetings whose boxes were found: tick them and
// cast to all at once, or switch to typing a code.
#include <QWidget>
#include <cstddef>
#include <optional>
#include <vector>

class CastBtnWidget;
class CastModeSelectWidget;
class DeviceItem3Widget;
class QScrollArea;
class QVBoxLayout;
class WirelessMainViewModel;
class WirelessTitleWidget;

class SugSceneWidget : public QWidget {
 public:
  explicit SugSceneWidget(QWidget* parent = nullptr);
  ~SugSceneWidget() override;

  WirelessTitleWidget* title() const { return title_; }
  const std::vector<DeviceItem3Widget*>& rows() const { return rows_; }
  CastBtnWidget* castButton() const { return castBtn_; }
  CastModeSelectWidget* modeSelect() const { return modeSelect_; }
  // The "please input the projection code." line; taps anywhere on it count.
  QWidget* switchLink() const { return link_; }

 private:
  void refreshScene();
  void buildCastButton();

  WirelessMainViewModel& vm_;
  uint64_t listener_ = 0;
  WirelessTitleWidget* title_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* block_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  std::vector<DeviceItem3Widget*> rows_;
  std::vector<size_t> shownKeys_;
  CastModeSelectWidget* modeSelect_ = nullptr;
  QWidget* castSlot_ = nullptr;
  CastBtnWidget* castBtn_ = nullptr;
  std::optional<size_t> shownCastKey_;
  QWidget* link_ = nullptr;
};
