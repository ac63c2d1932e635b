#pragma once
// The state of the mention popup ("/AtSelectorPage"). The host owns the chat
// input: it sends the candidates, avatar updates and the keys typed there as
// "event_at_selector" messages; the model keeps the highlight, the
// multi-select ticks and the receipt option, and reports every choice back
// under the same event name.
#include <QObject>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/shell/desktop_event_broadcast.h"

// A host message of the popup that cannot be read: no JSON object, a key
// code, item type or robot version that names no member, or data of another
// kind than its command takes.
class AtSelectorFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class AtSelectorItemType { person = 0, robot = 1, all = 2 };
enum class AtRobotVersion { oldRobot = 0, newRobot = 1 };
enum class AtSelectorKeyCode { tab = 0, enter = 1, down = 2, up = 3 };
enum class AtSelectorImageType {
  unselectNormal,
  unselectHover,
  selectedNormal,
  selectedHover,
  robotCn,
  robotEn,
  newRobotCn,
  newRobotEn,
};

struct AtSelectorItemViewModel {
  // Recomputed each time the row is drawn.
  bool isHighlight = false;
  bool isSelected = false;
  std::optional<std::string> uid;
  std::optional<std::string> name;
  std::optional<std::string> head;
  AtSelectorItemType type = AtSelectorItemType::person;
  AtRobotVersion robotVersion = AtRobotVersion::oldRobot;

  // Texts or null, and the two enumerations' wire values; a value of
  // another type, or a type or robot version outside its enumeration, fails
  // the reading.
  static AtSelectorItemViewModel fromMap(const nlohmann::ordered_json& map);
};

class AtSelectorViewModel : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kEvent = "event_at_selector";

  AtSelectorViewModel();
  ~AtSelectorViewModel() override;

  const std::vector<AtSelectorItemViewModel>& items() const { return items_; }
  const std::vector<std::string>& selectedUids() const { return selectedUids_; }
  bool isSelected(const AtSelectorItemViewModel& item) const;
  bool keyboardMoved() const { return keyboard_; }
  bool mouseMoved() const { return mouseMoved_; }
  int hoverIndex() const { return hoverIndex_; }
  bool isShowReceipt() const { return isShowReceipt_; }
  bool isMultiSelect() const { return isMultiSelect_; }
  bool isReceiptSelect() const { return isReceiptSelect_; }
  bool isReceiptHover() const { return isReceiptHover_; }
  bool isDoneHover() const { return isDoneHover_; }
  int64_t source() const { return source_; }

  void setHoverIndex(int value);
  void setMultiSelect(bool value);
  void setReceiptSelect(bool value);
  void setReceiptHover(bool value);
  void setShowReceipt(bool value);
  void setDoneHover(bool value);
  void setMouseMoved(bool value);
  // A new source starts a fresh selection; an equal one changes nothing.
  void applySource(int64_t value);

  // The page scrolls the list after an arrow key moved the highlight.
  std::function<void(AtSelectorKeyCode)> onScrollKey;

  // A host message; other event names and commands are ignored.
  void onNativeEvent(const std::string& name, const std::optional<std::string>& params);
  void _onKeyDown(AtSelectorKeyCode key);
  void clickItem(int index, bool selected);

  // Pointer and taps on the rows, the receipt row and the multi-select button.
  void rowEntered(int index);
  void rowMoved(int index);
  void rowTapped(int index);
  void receiptEntered();
  void receiptExited();
  void receiptTapped();
  void doneTapped();

 signals:
  // The title bar and the candidate rows.
  void listChanged();
  void receiptChanged();
  void doneHoverChanged();

 private:
  void reload(const nlohmann::ordered_json& message);
  void refreshHead(const nlohmann::ordered_json& data);
  void unselect(const std::string& uid);
  void toggleReceipt();
  void send(const char* cmd, nlohmann::ordered_json data);
  int count() const { return static_cast<int>(items_.size()); }

  NativeEventHandler handler_;
  std::vector<AtSelectorItemViewModel> items_;
  std::vector<std::string> selectedUids_;
  bool keyboard_ = false;
  bool mouseMoved_ = false;
  int hoverIndex_ = 0;
  bool isShowReceipt_ = false;
  bool isMultiSelect_ = false;
  bool isReceiptSelect_ = false;
  bool isReceiptHover_ = false;
  bool isDoneHover_ = false;
  int64_t source_ = -1;
};
