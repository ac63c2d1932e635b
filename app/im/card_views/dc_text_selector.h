#pragma once
// The card's choice field "texts_selector". In search mode 0 the host shows
// its own selector (from the card's option list, or from the click event)
// and answers with the picked ids and texts; the field shows the texts. In
// the search modes (1 local, 2 remote) the selection is a list of options.
// The element keeps the selection across rebuilds and as a draft, and
// submits it; the submitted value depends on the card engine's version.
#include <qcoro/qcorotask.h>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/im/card_views/dc_input_widget.h"
#include "app/im/cards/search_option.h"

class ArrayItem;
class QRectF;
class DCTextSelectorRow;

class DCTextSelector : public DCInputWidget {
 public:
  static constexpr uint32_t kDisabledText = 0xFFC8C9CC;
  static constexpr int64_t kNoLimit = 2147483647;

  explicit DCTextSelector(CardXmlElement xml);
  ~DCTextSelector() override;
  std::string getWidgetType() const override { return "texts_selector"; }
  DCViewPtr generateView(const LayoutParams& params, const DCMargins& margins,
                         const ViewBuildArgs& args) override;
  std::shared_ptr<DCWidget> copy() const override;
  std::optional<std::vector<InteractField>> getUserInput() override;
  bool isRemoveInputDraft(int differKey, const DCContentMap& contents) const override;

  // The host-selector draft, once when the field first shows; the text the
  // field is to show, none without a draft.
  QCoro::Task<std::optional<std::string>> loadSelected(DynamicCardLogic* logic);
  void onRetoreDraft(const std::string& draftText);
  // The host-selector form; a draft that is no JSON object changes nothing.
  void _restoreDraft(const std::string& draftText);
  // The search form; a host-selector form only empties both lists.
  void _restoreMultiSelected(const std::string& draftText);
  // The host-selector form: {"selected_id", "selected_text"}.
  std::string _createDraftData() const;

  // 1 unless the config's last "enable" for `id` is a plain "0".
  static int isItemEnabled(const std::string& id, const ArrayItem* config);
  // 1 when any "selected" for `id` is a plain "1".
  static int isItemSelected(const std::string& id, const ArrayItem* config);
  void _applyOptionsConfig(const ArrayItem& options, const ArrayItem& config);
  void _buildOptions(const ArrayItem& options, const ArrayItem* config);
  void _updateOptionsFromUserSelectedData();

  // The host's answer: the "selected_items" list, none when it gave nothing.
  // `fromOptions` is the option-list path (the options are marked), else
  // the click-event path. Returns false when an item lacks its texts: the
  // selection, draft and event stay as they were.
  bool onHostAnswer(const std::optional<nlohmann::ordered_json>& items, bool fromOptions);
  // The tap of the host-selector field: asks the host and returns what the
  // field is to show. `rect` is the field on screen.
  QCoro::Task<std::string> tapSelector(QRectF rect);

  std::optional<std::string> _userSelectedItemId;
  std::optional<std::string> _userSelectedItemText;
  std::string placeholder;
  std::optional<std::string> lastContentText;
  std::vector<SearchOption> userSelectedOptions;
  std::vector<SearchOption> lastSearchOptions;
  bool heightMayChange = false;
  bool previewCollapsed = false;
  int64_t hiddenChipCount = 0;
  double maxWidgetWidth = std::numeric_limits<double>::infinity();
  int64_t searchMode = 0;
  int64_t mode = 0;
  std::vector<OptionItem> optionItems;
  // The search ways' options from the card content.
  std::vector<SearchOption> defaultOptions;
  // False while the host's selector is open.
  bool foldedState = true;
  int64_t limit = kNoLimit;
  // The search ways' settings.
  bool isDefaultRequest = false;
  std::string searchType;
  int64_t isSelectAll = 0;
  using Search = std::function<QCoro::Task<std::vector<SearchOption>>(
      std::string query, std::string type, nlohmann::ordered_json expand)>;
  // The related search of the search ways; the engine's unless a test gives its own.
  Search search;

 private:
  struct BuildContext;
  void takeOverContent(const DCContentPtr& content);
  void runSelectEvent();
  void setFolded(bool folded);

  std::shared_ptr<BuildContext> build_;
  // The field of each place the element is shown at, by instance key.
  std::map<std::string, std::shared_ptr<DCTextSelectorRow>> rows_;
  bool draftLoaded_ = false;
};
