#pragma once
// The body of a card's markdown element. For the rich business types it
// adds mouse text selection over the rendered markdown and tells the host
// every selection ("dc_text_selection"): what is selected, whether it is
// everything, where the pointer was released, what led to the report, and,
// when the card asks for it, the selection as messaging rich-text XML. It
// shows no menu of its own and does not copy.
#include <QPointF>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/im/card_views/dc_text_selection.h"
#include "app/im/richtext/markdown_builder.h"

class DynamicCardLogic;

class DCMarkdownBodyWrapper : public DCTextSelectionArea,
                              public std::enable_shared_from_this<DCMarkdownBodyWrapper> {
 public:
  // Polls for a settled selection this often, and gives up after this long.
  static constexpr int64_t kSettlePollMs = 10;
  static constexpr int64_t kSettleLimitMs = 500;
  static constexpr int64_t kSettledDelayMs = 50;

  DCMarkdownBodyWrapper(bool richMode, DynamicCardLogic* logic);

  // The body of the built views; in rich mode inside a selection area.
  DCViewPtr build(std::vector<DCViewPtr> views, const MdNodeList& nodes);

  void sendTextSelectionEventToNA(bool enter, const std::optional<std::string>& text,
                                  std::optional<bool> selectAll,
                                  const std::optional<QPointF>& position, int menuType);
  // The report's parameters (what `sendTextSelectionEventToNA` sends).
  nlohmann::ordered_json selectionEvent(bool enter, const std::optional<std::string>& text,
                                        std::optional<bool> selectAll,
                                        const std::optional<QPointF>& position,
                                        int menuType) const;
  bool isSelectAll(const std::optional<std::string>& text) const;

  struct RichSelection {
    std::string xml;
    std::string plainText;
  };
  // The item-encoded selection as messaging rich-text XML and its plain
  // text; none for an empty selection.
  static std::optional<RichSelection> parseJsonToXml(const std::optional<std::string>& text);

  bool _isContextMenuEmptySelect() const;
  // Runs `action` 50 ms after the selection differs from `expected`
  // (checked every 10 ms; after 500 ms it runs anyway).
  void _asyncWhenSelectFinish(std::optional<std::string> expected, std::function<void()> action);
  void handleMacOSMenu();

  void onPointerDown(int buttons, QPointF window) override;
  void onPointerUp(int buttons, QPointF window) override;
  void onSelectionChanged(const std::optional<std::string>& text) override;
  void onContextMenu() override;
  void onCopy() override;

  std::optional<std::string> selectedText;
  std::optional<std::string> wholeText;
  bool reportSelectionChanges = true;
  const bool richMode;
  bool selectAllPending = false;
  std::optional<std::string> textAtSecondaryPress;
  std::optional<int> pressedButtons;

 private:
  bool richSelection() const;
  void poll(std::optional<std::string> expected, std::function<void()> action, int64_t waited);
  DynamicCardLogic* logic_;
};

// "x,y", each coordinate in its shortest exact decimal form ("12.0", "3.5").
std::string selectionAnchorText(QPointF position);
