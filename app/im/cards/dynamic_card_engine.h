#pragma once
// The parsed, ready-to-render card: one engine of the card template, with
// its element tree, events by id, differs applied to the elements they
// name, and the content layers whose union, `wholeContent`, every
// dot-method expression of the card resolves against.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/im/card_views/dc_widget.h"
#include "app/im/cards/card_xml_parsers.h"
#include "app/im/cards/msg_engine.h"

// The message yields no card engine.
class CardBuildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DynamicCardEngine : public MsgEngine {
 public:
  DynamicCardEngine(std::string type, std::optional<std::string> name, std::string version)
      : MsgEngine(std::move(type), std::move(name), std::move(version)) {}

  // Builds the card of one message; throws CardBuildError, CardParseError,
  // CardXmlError or CardContentError. `contentsImpl` are the content
  // objects of a natively built card.
  static std::shared_ptr<DynamicCardEngine> buildEngine(
      const std::optional<std::string>& resDir, const std::string& msgXml,
      const std::string& templateXml, const nlohmann::ordered_json& dynamicContent,
      const std::optional<std::vector<DCContentPtr>>& contentsImpl = std::nullopt);
  static std::shared_ptr<DynamicCardEngine> findEngineFromTemplate(
      const std::string& templateXml, const std::string& engineName,
      const std::string& engineVersion);
  // Below 43 (a text that is no integer counts 0).
  static bool supportedVersionStatic(const std::optional<std::string>& version);
  bool supportedVersion() const override { return supportedVersionStatic(version); }

  std::shared_ptr<DCWidget> getWidget(const std::string& id) const;
  std::shared_ptr<DCEvent> getEvent(const std::string& id) const;
  std::shared_ptr<DCDifferedAttrBasis> getMsgMenu(const std::string& key) const;
  std::string getEngineDescription() const;

  // Parses one `engine` element of the template into this engine.
  void innerParseEngine(const CardXmlNode& engineElement);

  // Content layers (lowest first) and their union.
  void addRealMediaItems(const std::vector<std::shared_ptr<MediaItem>>& items) override;
  void addPersonalMediaItems(const std::vector<std::shared_ptr<MediaItem>>& items);
  void addTags(const std::vector<Tag>& newTags) override;
  void addTemporaryContents(const DCContentMap& contents, bool showThinking);
  // `contentsImpl` stands for "dc_contents_impl": content objects of natively built cards.
  void updateContent(const nlohmann::ordered_json& dynamicContent,
                     const std::optional<std::vector<DCContentPtr>>& contentsImpl = std::nullopt);
  void updateDynamicContents(const DynamicContentTuple& tuple);
  static std::optional<std::string> queryTargetPersonalContent(
      const std::string& cardId, const std::string& key,
      const nlohmann::ordered_json& dynamicContent, const std::string& token);
  // Replaces the personal layer from a personal-content change; false when it holds nothing usable.
  bool parsePersonalContentChangedNotify(const std::optional<std::string>& xml);
  void overrideContents(const std::vector<DCContentPtr>& items, DCContentMap& layer);

  // The resource folder of the last build, shared by every card of the
  // window engine: views load local images from its "images" folder, also
  // those of an engine found in a template, which no build of its own set.
  static inline std::optional<std::string> resDir;
  std::shared_ptr<DCWidgetGroup> rootGroup;
  std::optional<std::vector<std::shared_ptr<DCWidget>>> layoutWidgets;
  std::map<std::string, std::shared_ptr<DCWidget>> viewMap;
  std::optional<std::map<std::string, std::shared_ptr<DCEvent>>> eventMap;
  std::optional<std::vector<std::shared_ptr<DCDifferedAttrBasis>>> msgMenus;
  std::optional<DCContentMap> templateContents;
  std::optional<DynamicContentTuple> dynamicContentTuple;
  DCContentMap realContents, dynamicContents, initPersonalContents, personalContents,
      temporaryContents, wholeContent;

 private:
  void rebuildWholeContent();
  static void putContents(const std::vector<std::shared_ptr<MediaItem>>& items,
                          DCContentMap& layer);
};

std::optional<DynamicContentTuple> createDynamicContentsFromMsgEngine(const MsgEngine& engine);
