#pragma once
// The card element of the "markdown" tag: markdown text from the card's
// content, drawn with the look and builders of its business type
// ("md_style": "robot", "richtext", else ordinary card markdown), printed
// progressively while the card streams, selectable for the rich types.
#include <memory>
#include <optional>
#include <string>

#include "app/im/card_views/dc_widget.h"
#include "app/im/richtext/md_syntax_extensions.h"

class DCMarkdown : public DCWidget {
 public:
  explicit DCMarkdown(CardXmlElement xml);
  std::string getWidgetType() const override { return "markdown"; }
  DCViewPtr generateView(const LayoutParams& params, const DCMargins& margins,
                         const ViewBuildArgs& args) override;
  std::shared_ptr<DCWidget> copy() const override;

  // A new card extension set.
  static CardExtensionSet getMDExtensionSet() { return CardExtensionSet::create(); }
  // The view of a markdown image: at most 300 wide and 600 high with 16
  // above and below; a tap opens the host's picture viewer.
  static DCViewPtr dcImageBuilder(const std::string& uri, const std::optional<std::string>& title,
                                  const std::optional<std::string>& alt);
  // "dc_" + chat id + "_" + message id + "_" + element id, and the message's
  // revealed-set key; "null" for an absent id.
  static std::string printKey(const ChatInfo* chat, const std::string& elementId);
  static std::string addedKey(const ChatInfo* chat);
};

// Registers the markdown and workflow-card elements, the flow generation
// of streamed cards and the rich-text message converter.
void registerMarkdownCardViews();
