#pragma once
// Two views that render whole card trees: a workflow card embedded in a
// card (its template fetched from the host or the cache, built as a nested
// card in a frame with a loading overlay), and the flow generation that
// reveals a streamed card one element every 300 ms, resuming across
// rebuilds, until the card is whole.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/im/card_views/dc_widget.h"
#include "app/im/cards/dynamic_card_logic.h"

class DCWorkflowCardItem;

class DCWorkflowCardWidget : public DCWidget {
 public:
  explicit DCWorkflowCardWidget(CardXmlElement xml);
  std::string getWidgetType() const override { return "workflow_card"; }
  DCViewPtr generateView(const LayoutParams& params, const DCMargins& margins,
                         const ViewBuildArgs& args) override;
  std::shared_ptr<DCWidget> copy() const override;

  DCViewPtr _buildWidgetByTemplate(const ViewBuildArgs& args, const DCWorkflowCardItem& item,
                                   const DCMargins& margins, const std::string& templateXml);
  DCViewPtr _warpWorkflowWidget(DCViewPtr view, const DynamicCardEngine& nested);
  DCViewPtr _buildLoadingWidget();
  void _onAppear(DCWidget& root, const ChatInfo& chat, int diffKey, const DynamicCardEngine& nested,
                 DynamicCardLogic* logic);
  const std::string& cardId() const { return cardId_; }

 private:
  std::string cardId_;
};

class DCFlowGenerateWidgetState;

// The progressive print of a whole card (one per build of the card).
class DCFlowGenerateWidget {
 public:
  static constexpr int64_t kTickMs = 300;
  static DCViewPtr build(const DynamicCardLogic::FlowGenerateArgs& args);
  // Counts of a tree: a hidden group 0, an empty group 1, else its children
  // (flex boxes counted through, any other child 1).
  static int64_t getWidgetTreeNodeCount(const DCWidgetGroup& group, const DCContentMap& contents,
                                        int diffKey);
  // The tree kept for a message (the print's progress), or none.
  static std::shared_ptr<DCWidgetGroup> storedTree(const std::string& key);
  // Forgets the kept trees, as a new window engine starts without them (tests).
  static void forgetTrees();
};
