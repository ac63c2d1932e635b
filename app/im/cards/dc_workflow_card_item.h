#pragma once
// A card inside a card: a "workflow-card" content of the outer card holds a
// whole second card as JSON (its contents, tags and a reference to its
// template's engine). The item asks the host for that template once per
// engine key and builds the inner card's engine from it.
#include <qcoro/qcorotask.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/im/cards/card_content_items.h"

class DynamicCardEngine;
class DynamicCardLogic;

class DCWorkflowCardItem : public MixDataItem {
 public:
  DCWorkflowCardItem(std::string key, std::string raw, const nlohmann::ordered_json& object);
  explicit DCWorkflowCardItem(const std::string& key) : MixDataItem(key) {}

  // Reads the inner card from the object's "content" text; a tag value
  // that is no text is a CardContentError, anything else missing is logged.
  void createFromJsonObj(const nlohmann::ordered_json& object) override;

  // The content of the JSON form of a content by its "type" ("text",
  // "phone", "url", "image", "person", "array", "custom", "biz_data",
  // "mix_data"); none for another type. Errors of the item's own values are
  // CardContentError.
  static DCContentPtr parseMediaItem(const std::string& key, const nlohmann::ordered_json& map);

  std::optional<std::string> getTagValue(const std::string& name) const;
  std::string getAgentId() const { return getTagValue("agent_id").value_or(""); }
  std::string getCardId() const { return getTagValue("card_id").value_or(""); }
  // "n", "v" and "ts" of the engine reference, joined.
  std::string getEngineKey() const;
  // The inner card's template from the host, cached under the engine key;
  // none for an empty key or an answer for another card.
  QCoro::Task<std::optional<std::string>> queryEngineTemplate(std::string msgUniqueKey);
  // A new inner engine from the template, with the outer card's dynamic and
  // temporary contents over its own; none without a template or engine.
  std::shared_ptr<DynamicCardEngine> transferToDCEngine(const std::string& templateXml,
                                                        const std::string& baseMsgId,
                                                        DynamicCardLogic& logic) const;
  std::string toString() const;

  std::vector<DCContentPtr> _contents;
  nlohmann::ordered_json _engine = nlohmann::ordered_json::object();
  std::vector<Tag> tags;
};
