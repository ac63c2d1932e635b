#pragma once
// The view of a card's markdown text: parsed with the card's extension set,
// rendered by the markdown builder and, while the card streams, printed node
// by node, a few characters per tick, so that an answer seems typed in. The
// progress lives in the card engine's key-values under the print key, so a
// view rebuilt while printing continues where it stopped; the views of one
// message print one at a time.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/im/richtext/markdown_builder.h"
#include "app/im/richtext/md_syntax_extensions.h"

class DynamicCardLogic;
class EventBus;
class StickyTableState;

struct MarkdownWidgetSettings {
  std::string data;
  MarkdownStyleSheet styleSheet;
  std::function<void(const std::string& text, const std::string& href, const std::string& title)>
      onTapLink;
  CardExtensionSet extensionSet = CardExtensionSet::create();
  MdImageBuilder imageBuilder;
  MdBulletBuilder bulletBuilder;
  MdElementBuilders builders;
  bool streaming = false;
  std::string printKey;
  // The message's revealed set, and this element's entry in it.
  std::string addedKey;
  std::string elementKey;
  std::optional<std::string> msgId;
  double printTime = 2;
  DynamicCardLogic* logic = nullptr;
};

class MarkdownWidgetState : public DCLiveText,
                            public MarkdownBuilderDelegate,
                            public std::enable_shared_from_this<MarkdownWidgetState> {
 public:
  static constexpr int64_t kMinPeriodMs = 40;
  static constexpr int64_t kMaxPeriodMs = 100;
  static constexpr int64_t kCodeStep = 5;
  // The body made of the built views and the nodes they show.
  using Body = std::function<DCViewPtr(std::vector<DCViewPtr> views, const MdNodeList& nodes)>;

  // Made by `create`, which also parses.
  MarkdownWidgetState(MarkdownWidgetSettings settings, Body body);
  ~MarkdownWidgetState() override;
  // The view, parsed (and printing when it streams); its state rides on it.
  static DCViewPtr create(MarkdownWidgetSettings settings, Body body);
  static std::shared_ptr<MarkdownWidgetState> of(const DCViewPtr& view);
  // The view the state draws into, while it is there.
  DCViewPtr view() const { return view_.lock(); }
  DCRichText content(double) override { return {}; }

  MdRecognizerPtr createLink(const std::string& text, const std::string& href,
                             const std::string& title) override;

  static int64_t getNodeLength(const MdNode& node);
  static MdNodePtr getTempNode(const MdNode& node, int64_t count);
  // The period (ms) of a print that starts at `node` of length `length`; 0
  // shows everything at once (no print time).
  int64_t getNodePrintRate(const MdNode& node, int64_t length);
  void completeTyping();

  int64_t nodeIndex() const { return nodeIndex_; }
  int64_t textIndex() const { return textIndex_; }
  int64_t everyPrintLength() const { return everyPrintLength_; }
  int64_t period() const { return period_; }
  bool printing() const { return timer_ != 0; }
  const MdNodeList& displayedNodes() const { return displayed_; }
  const MdNodeList& parsedNodes() const { return nodes_; }
  // Called on the host's select-all.
  std::function<void()> onSelectAll;

 private:
  void parse();
  void tick();
  void _startTyping();
  void _loadData();
  void _saveData() const;
  void _saveWidgetAddData(bool complete) const;
  void show(MdNodeList nodes);
  void startTimer(int64_t period);
  void disposeRecognizers();

  MarkdownWidgetSettings s_;
  Body body_;
  // The view owns the state; the state only looks at it.
  std::weak_ptr<DCViewNode> view_;
  std::unique_ptr<MarkdownBuilder> builder_;
  MdNodeList nodes_;
  MdNodeList displayed_;
  std::vector<MdRecognizerPtr> recognizers_;
  // The states of the tables the last build showed, in document order, and
  // of those the build under way has made so far: a rebuild keeps where a
  // table was scrolled to, as the nodes before it are the same.
  std::vector<std::shared_ptr<StickyTableState>> tableStates_, builtTableStates_;
  int64_t nodeIndex_ = 0, textIndex_ = 0, everyPrintLength_ = 1, period_ = 0;
  uint64_t timer_ = 0;
  struct Subscription;
  std::unique_ptr<Subscription> subscription_;
};
