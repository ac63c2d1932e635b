#pragma once
// The single-choice view of a card's radio group: one tile per option (a
// radio and its text), the element's select event and report on a choice,
// and the choice kept as the element's draft {"selected_item": [...]}.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/im/card_views/dc_view_node.h"
#include "app/im/cards/card_content_items.h"
#include "app/im/cards/search_option.h"

class DynamicCardLogic;

struct RadioGroupArgs {
  // Option key to option, in the options' order.
  std::vector<std::pair<std::string, OptionEntity>> optionMap;
  // The element's chosen keys, shared with the element.
  std::shared_ptr<std::vector<std::string>> selectedItem;
  double fontSize = 14;
  std::shared_ptr<DCEvent> selectEvent;
  DCContentMap itemData;
  ChatInfo chatInfo;
  int diffKey = 1;
  // The element's id (in its reports) and its draft key (the id and the
  // instance key inside a list's cell: the keys of its views and its draft).
  std::string elementId;
  std::string draftId;
  std::optional<std::string> cardId;
  bool enabled = true;
  bool persistentDraft = false;
  std::string direction = "column";
  DynamicCardLogic* cardLogic = nullptr;
};

// What the single- and multiple-choice views share: an option's text (at
// most 10 lines unless told; the file list's texts take one), and the group of tiles, one per option, only the first
// two side by side in a row.
DCViewPtr optionTextView(const std::string& text, double fontSize, uint32_t color,
                         int maxLines = 10);
DCViewPtr optionGroupView(const RadioGroupArgs& args,
                          const std::function<DCViewPtr(const std::string& key,
                                                        const OptionEntity& option)>& tile);

class CustomRadioGroup : public std::enable_shared_from_this<CustomRadioGroup> {
 public:
  static constexpr uint32_t kTextColor = 0xFF1C1D1F;
  explicit CustomRadioGroup(RadioGroupArgs args);
  // Restores the saved choice (the element's draft) into `selectedItem`.
  void _fetchData();
  // The element's saved selection has loaded: a non-empty one chooses its
  // first entry, which the next build shows.
  void selectionLoaded(const std::vector<std::string>& selection);
  DCViewPtr build();
  void radioSelect(const std::string& key);
  const std::optional<std::string>& groupValue() const { return groupValue_; }
  // The draft record of a choice.
  static std::string createDraftData(const std::vector<std::string>& selected);

 private:
  DCViewPtr customRadioTile(const std::string& key, const OptionEntity& option);
  RadioGroupArgs a_;
  std::optional<std::string> groupValue_;
};
