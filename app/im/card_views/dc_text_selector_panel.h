#pragma once
// The search ways of the card's choice field "texts_selector": a box with a
// chip for each selected option and a search box under them, and the
// drop-down panel that lists options for a single or a multiple choice,
// with an optional select-all row. The field can also show collapsed: the
// chips on one line and a "+N" count, no search box. Every change is made
// in the selection the element shares and is kept as the element's draft.
//
// The state lives in the card logic's view states, so that the search box,
// its focus and the panel outlive rebuilds of the card.
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/controls/pin_yin_text_edit_controller.h"

#include "app/im/card_views/dc_embedded_view.h"
#include "app/im/cards/dc_overlay_panel.h"
#include "app/im/cards/search_option.h"

class DCTextSelector;
class DynamicCardLogic;
class QLineEdit;
class QScrollArea;

// What one build of the element hands its field.
struct MyClickableRow {
  using Search = std::function<QCoro::Task<std::vector<SearchOption>>(
      std::string query, std::string type, nlohmann::ordered_json expand)>;
  // The option lists, the draft flags and the card id live in the element.
  std::weak_ptr<DCTextSelector> element;
  bool enabled = true;
  std::string elementId;
  std::string placeholder;
  // The search box's height.
  double height = 36;
  double cornerRadius = 18;
  double borderWidth = 1;
  int64_t searchMode = 1;
  bool defaultRequest = false;
  std::string searchType;
  // The expand parameters, an empty map without any.
  nlohmann::ordered_json expand = nlohmann::ordered_json::object();
  int64_t mode = 0;
  int64_t selectAll = 0;
  int64_t limit = 2147483647;
  // The element's select handler, with the selection after a change in the panel.
  std::function<void(const std::vector<SearchOption>&)> onSelect;
  DynamicCardLogic* logic = nullptr;
  // The related search; the engine's when unset.
  Search search;
};

class MyClickableRowState : public DCEmbeddedView {
 public:
  static constexpr double kMinHeight = 36;
  static constexpr double kMaxHeight = 108;
  static constexpr double kChipSpacing = 6;
  static constexpr uint32_t kEditingBorder = 0xFF3377FF;
  static constexpr uint32_t kBorder = 0xFFE8E9EB;

  // `first` gives the looks and the search settings for the state's life.
  explicit MyClickableRowState(const MyClickableRow& first);
  ~MyClickableRowState() override;
  // Each build of the card hands the field its new values.
  void update(MyClickableRow view);
  // The element's search form came back from its draft after this field was
  // made (the draft box opened late): show it as a field made from it would,
  // unless the user is in the field already.
  void takeRestoredForm();
  QSizeF sizeFor(double width) override;

  bool collapsed() const { return previewCollapsed_; }
  bool editing() const { return editing_; }
  int64_t hiddenChipCount() const { return hiddenChipCount_; }
  std::string searchText() const;

  // What a user does.
  void tapCollapsed();
  void tapSearchBox();
  // Puts `text` in the search box as committed typing.
  void setSearchText(const std::string& text);
  void _onDelete(size_t index);
  // Tap on row `index` of the open list; in a multiple choice `onCheckBox`
  // taps its box instead.
  void tapRow(size_t index, bool onCheckBox = false);
  void setSelectAll(bool ticked);
  void _removeOverlay(bool commit);

  bool panelShown() const { return overlay_ != nullptr; }
  bool noResultShown() const { return panelShown() && noResult_; }
  bool selectAllShown() const { return panelShown() && selectAllRow_; }
  // The panel's box in window coordinates.
  QRect panelBox() const;
  const std::vector<SearchOption>& listed() const { return listed_; }
  const PinYinTextEditController& searchController() const { return *searchController_; }

  // Options whose name holds `query` (exactly, case-sensitive); all for "".
  static std::vector<SearchOption> localOptionsMatch(const std::string& query,
                                                     const std::vector<SearchOption>& options);
  static bool _currentOptionsIsSelected(const SearchOption& option,
                                        const std::vector<SearchOption>& selection);
  static bool _isAllSelected(const std::vector<SearchOption>& listed,
                             const std::vector<SearchOption>& selection);
  // The search form of the element's draft.
  std::string _createDraftData() const;

 protected:
  QWidget* createWidget() override;

 private:
  class Box;
  std::shared_ptr<DCTextSelector> element() const;
  std::vector<SearchOption>& selection() const;
  void redraw();
  void buildContent();
  void placeContent();
  QWidget* chipLine(bool open, double lineWidth);
  void afterOpenBuild();
  void scheduleAfterOpenBuild();
  void onOverflowNumber(int hidden);
  void endEditing();
  void releaseFocus();
  void storeDraft();
  void onCommittedText();
  void startSearch(const std::string& query);
  void _showOverlay(const std::vector<SearchOption>& defaults,
                    const std::vector<SearchOption>& results, bool isSearch);
  QWidget* listPanel(const std::vector<SearchOption>& rows, bool withSelectAll);
  void _handleValueChanged(const SearchOption& option, bool add);
  void _handleAllSearchValueChange(bool ticked);
  // The steps every pick, unpick and select-all change ends with.
  void finishPick(bool refused, const char* step);
  void closePanel();

  // Copied from the first build.
  MyClickableRow first_;
  MyClickableRow view_;
  bool previewCollapsed_ = false;
  int64_t hiddenChipCount_ = 0;
  bool editing_ = false;
  std::string lastQuery_;
  // Every search gets the next number; only the newest one's answer shows.
  uint64_t searchSerial_ = 0;
  QPointer<QLineEdit> searchBox_;
  // The search box's text and composition; it tells of the committed text.
  std::shared_ptr<PinYinTextEditController> searchController_ =
      std::make_shared<PinYinTextEditController>();
  // The field's box, once made.
  QPointer<QWidget> box_;
  QPointer<QWidget> content_;
  QPointer<QScrollArea> chipArea_;
  // Where the open chip area is scrolled to: the field's one position, which
  // every new area of a redraw takes up.
  int chipOffset_ = 0;
  // The line last built and the hidden-chip count it was built with.
  int64_t builtCount_ = 0;
  int reportedHidden_ = 0;
  bool afterBuildPending_ = false;
  // Guards focus changes made while the content is built again.
  bool rebuilding_ = false;
  QPointer<DCOverlayPanel> overlay_;
  std::vector<SearchOption> listed_;
  bool noResult_ = false;
  bool selectAllRow_ = false;
  double lastWidth_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
