#pragma once
// The button element: runs the card's click event under a one-line title
// whose text, colours, border and corners come from its "normal",
// "highlight" and "disabled" states; "state" picks the title and whether it
// is enabled. Its last title is submitted with the card.
#include "app/im/card_views/dc_widget.h"

class DCButton : public DCWidget, public IDCAbilityUserInputProvider {
 public:
  explicit DCButton(CardXmlElement xml);
  std::string getWidgetType() const override { return "button"; }
  DCViewPtr generateView(const LayoutParams& params, const DCMargins& margins,
                         const ViewBuildArgs& args) override;
  std::shared_ptr<DCWidget> copy() const override;
  // The title of the last build as one field named by the element id;
  // nothing before the first build.
  std::optional<std::vector<InteractField>> getUserInput() override;

  // Per interaction state: "normal", "highlight", "disabled".
  uint32_t parseTextColorAttr(const std::string& state, int differKey,
                              const DCContentMap& contents) const;
  uint32_t parseSolidColorAttr(const std::string& state, int differKey,
                               const DCContentMap& contents) const;
  DCDecoration parseBorderAttr(const std::string& state, int differKey,
                               const DCContentMap& contents, double defaultCorner) const;

  const std::optional<std::string>& currentTitle() const { return currentTitle_; }

 private:
  std::optional<std::string> currentTitle_;
};
