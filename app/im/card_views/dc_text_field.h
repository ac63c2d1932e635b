#pragma once
// The card's text inputs: `DCTextField` ("text_field", free text) and
// `DCSearchField` ("search", a box that searches options and keeps the one
// picked). Each reads its attributes, hands its input view (the card engine's
// `ContainerWithDynamicHeight` and `ContainerWithDynamic`) what to show,
// restores the draft the view saved, and submits the text or the option.
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/im/card_views/dc_input_widget.h"
#include "app/im/cards/search_option.h"

class ContainerWithDynamic;
struct DCEditBuffer;

// The text size of a "font" value: 14 when empty, 0 when not an integer.
double dcInputFontSize(const std::string& value);

class DCTextField : public DCInputWidget {
 public:
  explicit DCTextField(CardXmlElement xml);
  std::string getWidgetType() const override { return "text_field"; }
  DCViewPtr generateView(const LayoutParams& params, const DCMargins& margins,
                         const ViewBuildArgs& args) override;
  std::shared_ptr<DCWidget> copy() const override;
  std::optional<std::vector<InteractField>> getUserInput() override;
  bool isRemoveInputDraft(int differKey, const DCContentMap& contents) const override;

  // Applies a draft record; one that is no object or has no integer
  // "selection" throws CardContentError and changes nothing.
  void _restoreDraft(const std::string& draftText);
  void onRestoreDraft(const std::optional<std::string>& draftText);
  QCoro::Task<std::optional<std::string>> loadInput(DynamicCardLogic* logic);

  const std::optional<std::string>& userInputText() const { return userInputText_; }
  double height() const { return height_; }
  std::optional<int> restoredSelection() const { return selection_; }

 private:
  std::optional<std::string> userInputText_;
  std::optional<std::string> lastText_;
  double height_ = 36;
  std::optional<int> selection_;
  std::shared_ptr<DCEditBuffer> controller_;
  std::string placeholder_;
};

class DCSearchField : public DCInputWidget {
 public:
  explicit DCSearchField(CardXmlElement xml);
  std::string getWidgetType() const override { return "search"; }
  DCViewPtr generateView(const LayoutParams& params, const DCMargins& margins,
                         const ViewBuildArgs& args) override;
  std::shared_ptr<DCWidget> copy() const override;
  // {"selectedOptions": [the option]} once an option is chosen; none before.
  std::optional<std::vector<InteractField>> getUserInput() override;
  bool isRemoveInputDraft(int differKey, const DCContentMap& contents) const override;

  void _restoreDraft(const std::string& draftText);
  void onRestoreDraft(const std::optional<std::string>& draftText);
  QCoro::Task<std::optional<SearchOption>> loadInput(DynamicCardLogic* logic);
  // The option of a business-data item's JSON value, none for other contents.
  static std::optional<SearchOption> _buildDefaultSelectedOption(const DCContentPtr& content);

  std::optional<SearchOption> userOption() const { return *userOption_; }
  const std::shared_ptr<ContainerWithDynamic>& lastView() const { return view_; }

 private:
  std::optional<SearchOption> lastOption_;
  std::shared_ptr<std::optional<SearchOption>> userOption_ =
      std::make_shared<std::optional<SearchOption>>();
  std::optional<int> selection_;
  std::shared_ptr<DCEditBuffer> controller_;
  std::shared_ptr<ContainerWithDynamic> view_;
};
