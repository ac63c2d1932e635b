#pragma once
// The card's choice element "radio_group": the options an array content
// lists, chosen one at a time (mode 0, `CustomRadioGroup`) or several at a
// time (any other mode, `CustomCheckBoxGroup`), preselected and enabled by a
// configuration array, kept as a draft and submitted as the chosen ids.
#include <qcoro/qcorotask.h>

#include <memory>
#include <string>
#include <vector>

#include "app/im/card_views/dc_input_widget.h"
#include "app/im/cards/custom_radio_group.h"

// The multiple-choice view: one check box and text per option.
class CustomCheckBoxGroup : public std::enable_shared_from_this<CustomCheckBoxGroup> {
 public:
  static constexpr uint32_t kTextColor = 0xFF1C1D1F;
  static constexpr double kBoxSize = 25;
  // `limit` 0: any number of options.
  CustomCheckBoxGroup(RadioGroupArgs args, int64_t limit);
  DCViewPtr build();
  // Turns an option on or off; false when nothing changed (disabled, or the limit).
  bool toggle(const std::string& key);
  // Fill and border of a check box in its states.
  static uint32_t fillColor(bool selected, bool disabled);
  static uint32_t borderColor(bool selected, bool disabled);

 private:
  DCViewPtr customCheckBoxTile(const OptionEntity& option, const std::string& key);
  RadioGroupArgs a_;
  int64_t limit_;
};

class DCRadioGroup : public DCInputWidget {
 public:
  explicit DCRadioGroup(CardXmlElement xml);
  std::string getWidgetType() const override { return "radio_group"; }
  DCViewPtr generateView(const LayoutParams& params, const DCMargins& margins,
                         const ViewBuildArgs& args) override;
  std::shared_ptr<DCWidget> copy() const override;
  // The chosen ids in the order they were chosen, joined with ",".
  std::optional<std::vector<InteractField>> getUserInput() override;
  bool isRemoveInputDraft(int differKey, const DCContentMap& contents) const override;

  std::string createDraftData() const;
  void onRestoreDraft(const std::optional<std::string>& draftText);
  // The "selected_item" list of a draft; none for a draft that is no object.
  std::optional<std::vector<std::string>> _restoreDraft(const std::string& draftText);
  QCoro::Task<std::vector<std::string>> loadSelected(DynamicCardLogic* logic);

  const std::vector<std::string>& selection() const { return *selection_; }
  int64_t mode() const { return mode_; }

 private:
  std::shared_ptr<std::vector<std::string>> selection_ = std::make_shared<std::vector<std::string>>();
  int64_t mode_ = 0;
};
