#pragma once
// What the casting window shows before a cast: the main box's code (or the
// box it resolved to), the added-room rows, the other boxes of its room, the
// add link, the cast mode and the cast button. Each part is redrawn only
// when what it shows changes.
#include <QWidget>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "app/casting/pages/code_text_field_controller.h"
#include "app/casting/viewmodel/wireless_main_view_model.h"

class CastBtnWidget;
class CastModeSelectWidget;
class CodeInputWidget;
class DeviceItem1Widget;
class DeviceItem2Widget;
class QLabel;
class SearchRowColumn;
class QScrollArea;
class QVBoxLayout;
class ToSearchDeviceItemWidget;

class InputCodeSceneWidget : public QWidget {
 public:
  explicit InputCodeSceneWidget(QWidget* parent = nullptr);
  ~InputCodeSceneWidget() override;

  QLabel* title() const { return title_; }
  CodeInputWidget* codeInput() const { return codeInput_; }
  // Null while the code has not resolved to a box.
  DeviceItem1Widget* mainScreenRow() const { return mainRow_; }
  std::vector<ToSearchDeviceItemWidget*> searchRows() const;
  const std::vector<DeviceItem2Widget*>& meetingRows() const { return meetingRows_; }
  QWidget* divider() const { return divider_; }
  CastBtnWidget* castButton() const { return castBtn_; }
  QWidget* appendButton() const { return appendBtn_; }
  CastModeSelectWidget* modeSelect() const { return modeSelect_; }

 private:
  void refreshScene();
  void buildMainScreen();
  void buildMainScreenDeviceStatus();
  void buildSearchRows();
  void buildMeetingRows();
  void buildCastButton();

  WirelessMainViewModel& vm_;
  CodeTextFieldController controller_;
  uint64_t listener_ = 0;

  QLabel* title_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* block_ = nullptr;
  QWidget* mainArea_ = nullptr;
  CodeInputWidget* codeInput_ = nullptr;
  QWidget* mainRowSlot_ = nullptr;
  DeviceItem1Widget* mainRow_ = nullptr;
  QWidget* searchArea_ = nullptr;
  QVBoxLayout* searchList_ = nullptr;
  std::unique_ptr<SearchRowColumn> searchRows_;
  QWidget* divider_ = nullptr;
  QWidget* meetingArea_ = nullptr;
  QVBoxLayout* meetingList_ = nullptr;
  std::vector<DeviceItem2Widget*> meetingRows_;
  QWidget* appendBtn_ = nullptr;
  CastModeSelectWidget* modeSelect_ = nullptr;
  QWidget* castSlot_ = nullptr;
  CastBtnWidget* castBtn_ = nullptr;

  // What each part showed when it was last drawn.
  std::optional<int> shownType_;
  std::optional<MainDeviceQueryState> shownQuery_;
  std::optional<std::optional<size_t>> shownDevice_;
  std::vector<size_t> shownMeetingKeys_;
  std::optional<size_t> shownCastKey_;
};
