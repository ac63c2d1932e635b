#pragma once
// The card's contact field "contacts_selector". A tap opens the host's
// contact selector; its answer (JSON text) becomes the element's list of
// persons and groups, is reported and kept as a draft. A card may preset
// the choice through its "data" business item, whose ids the element
// resolves through the host; that item also goes back to the host, with
// the current choice written in, each time the selector opens. The value
// submitted depends on the card engine's version.
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/im/card_views/dc_input_widget.h"

class QRectF;

class DCContactSelector : public DCInputWidget {
 public:
  using Contacts = std::vector<DCContentPtr>;
  explicit DCContactSelector(CardXmlElement xml);
  std::string getWidgetType() const override { return "contacts_selector"; }
  DCViewPtr generateView(const LayoutParams& params, const DCMargins& margins,
                         const ViewBuildArgs& args) override;
  std::shared_ptr<DCWidget> copy() const override;
  std::optional<std::vector<InteractField>> getUserInput() override;
  bool isRemoveInputDraft(int differKey, const DCContentMap& contents) const override;

  // Resolves the preset ids of the js data into the contact list.
  QCoro::Task<void> parseJsDataToCustomItem();
  // Replaces the list with the contacts of a host answer and keeps the text
  // as the select result; throws (list unchanged) for an answer it cannot read.
  void parseJsChooseResultToCharacterItem(const std::string& text);
  // The js data with the current choice written in; throws for no JSON object.
  std::string addCharacterItemToJsData(const std::string& jsData) const;
  QCoro::Task<void> _updateSelectResultJsonStr();
  static std::string _createDraftData(const std::string& chooseResult);
  // The "selected_string" of a draft record, none for an empty or unreadable one.
  static std::optional<std::string> _restoreDraft(const std::string& draftText);
  QCoro::Task<Contacts> loadSelected(DynamicCardLogic* logic);
  void onRestoreDraft(const std::optional<std::string>& draftText);
  // The tap of the mode: opens the host's selector and completes with the list.
  QCoro::Task<Contacts> tapSelector(QRectF rect);
  // The host's answer to the selector; none changes nothing.
  void onPicked(const std::optional<std::string>& answer);

  // Avatar keys: of a person record's "md5" / "headPath" value, and of a
  // user record's avatar path.
  static std::string avatarKeyOfMd5(const std::string& value);
  static std::string avatarKeyOfHead(const std::string& head);
  // The count on the old field's icon: "" for none, "99+" from 100.
  static std::string selectedCountText(size_t count);

  // The one list, shared with the field views, replaced in place.
  const std::shared_ptr<Contacts> contacts = std::make_shared<Contacts>();
  bool jsDataMode = false;
  std::optional<std::string> jsData;
  std::optional<std::string> selectResult;
  std::optional<int64_t> engineVersion;
  std::string placeholder = "请选择";
  int64_t uiStyle = 0;

 private:
  void replaceContacts(Contacts next);
  DynamicCardLogic* logic_ = nullptr;
  std::shared_ptr<DCInputBuild> build_;
};
