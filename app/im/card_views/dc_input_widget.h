#pragma once
// What the card's input elements share: the card id and draft flag taken on
// each build, the "select" event, the frame around their views, the draft
// record per card, and the rule that drops a draft once a changed card
// carries the value itself.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/im/card_views/dc_widget.h"

// The draft record of one card: element key → draft text.
struct DCInputContentTuple {
  std::optional<std::string> cardId;
  std::map<std::string, std::string> inputContents;
  std::optional<int64_t> saveTime;
  // {"cardId", "inputContents", "saveTime"} in this key order.
  std::string toJsonString() const;
  // Throws CardContentError when "inputContents" is not an object or a value has another type.
  static DCInputContentTuple fromMap(const nlohmann::ordered_json& map);
};

// What an interaction submits: for each id of the comma-separated `views`,
// in order, the input of the element that a forward of the card places
// under that id (or of the label holding a drop-down with that popover id).
std::vector<InteractField> collectUserInput(const DCWidgetGroup& root, const std::string& views);

// What one build of an input element hands the handlers it makes: that
// build's content, chat and card, and its "select" event.
struct DCInputBuild {
  DCContentMap contents;
  // Without its engine: the engine owns the element that holds this.
  ChatInfo chatInfo;
  std::weak_ptr<DynamicCardEngine> engine;
  int diffKey = 1;
  DynamicCardLogic* logic = nullptr;
  std::shared_ptr<DCEvent> selectEvent;
  void takeArgs(const ViewBuildArgs& args);
  std::shared_ptr<DynamicCardEngine> cardEngine() const { return engine.lock(); }
  // Runs the select event and reports it with `action`; nothing without one.
  void runSelect(const std::string& action) const;
};

class DCInputWidget : public DCWidget, public IDCAbilityUserInputProvider {
 public:
  explicit DCInputWidget(CardXmlElement xml);
  DCViewPtr getView(const ViewBuildArgs& args) override;
  // Drops this element's draft when the card changed and the content carries the value.
  void removeInputDraftCache(int differKey, const DCContentMap& contents);
  virtual bool isRemoveInputDraft(int differKey, const DCContentMap& contents) const = 0;
  // The element's frame: hover events, margins as padding and its flex share.
  DCViewPtr wrapWidget(DCViewPtr view, const DCMargins& margins, const ViewBuildArgs& args);
  bool persistentDraft() const { return draft == 1; }
  // Saves a draft text under this element's key.
  void saveDraft(const std::string& text);
  std::optional<std::string> queryDraft() const;
  // For a build that found no draft because the draft box is not open yet
  // (the host has not named its folder): once it opens, `apply` gets this
  // element's stored draft, if there is one, so a draft kept from the last
  // run is not lost on the first card after start. Does nothing when the
  // draft is not persistent or the box is open already. `apply` runs only
  // while the element lives.
  using DraftApply = std::function<void(const std::string& draftText)>;
  void restoreWhenDraftBoxOpens(DynamicCardLogic* logic, DraftApply apply);

  std::string logTag = "DCInputWidget";
  std::optional<std::string> cardId;
  int64_t draft = 0;

 private:
  // One wait at a time: the builds before the box opens share it.
  bool awaitingDraftBox_ = false;
};
