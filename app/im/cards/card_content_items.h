#pragma once
// The content items of a card: every entry of a card's data (the contents
// blocks of the message XML, the JSON content maps of natively built cards)
// becomes one item under a key, asked for values by method name.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/im/cards/card_xml.h"
#include "app/im/cards/dc_attr_event_basic.h"
#include "app/im/richtext/rich_text.h"

// A required value is absent, or a value has the wrong type: the item is not built.
class CardContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the items need of the current user.
struct CardUser {
  std::optional<int64_t> imid;
  std::optional<int64_t> corpId;
  std::optional<std::string> staffEmail;
  std::optional<std::string> staffUserId;
};
// The source of the current user and of the interface language; the app
// sets these from its user manager and locale, tests set their own.
std::function<CardUser()>& cardCurrentUser();
std::function<bool()>& cardUiIsEnglish();

class TextItem : public DCContent {
 public:
  using DCContent::DCContent;
  static std::shared_ptr<TextItem> fromXml(const CardXmlNode& element);
  static std::shared_ptr<TextItem> fromJson(const std::string& key,
                                            const nlohmann::ordered_json& map);
  std::optional<std::string> getDCContent() const override;
  std::string getEn() const { return en.value_or(""); }
  std::string toString() const;
  // The hashes of its key, content and English text (empty for none), exclusive-or'ed.
  size_t hash() const;
  std::string content;
  std::optional<std::string> en;
  std::optional<std::string> apns;

 protected:
  // Equal to any text item with the same key, content and English text.
  bool equals(const MediaItem& other) const override;
};

// A text with one link span (the plain-text engine's link).
class SpannableTextItem : public TextItem {
 public:
  using TextItem::TextItem;
  size_t linkStart = 0;
  std::string linkUrl;
};

struct Selector {
  std::optional<int64_t> mPlatform;
  std::optional<std::string> mRef;
  std::optional<std::string> mOpenType;
  bool mAppContainer = false;
  static Selector fromJson(const nlohmann::ordered_json& map);
  std::string toString() const;
};

class UrlItem : public DCContent {
 public:
  using DCContent::DCContent;
  static std::shared_ptr<UrlItem> fromXml(const CardXmlNode& element);
  static std::shared_ptr<UrlItem> fromJson(const std::string& key,
                                           const nlohmann::ordered_json& map);
  std::optional<std::string> getDCContent() const override { return title.value_or(""); }
  std::optional<std::string> getUrl() const override;
  std::optional<std::string> getOpenType() const override;
  // The selector this (Mac, platform bit 2) client uses, or none.
  const Selector* getSelector() const;
  const Selector* fineSelectorAnd() const;
  const Selector* fineSelectorOr() const;
  std::string toString() const;
  std::optional<std::string> title;
  std::vector<Selector> mSelectors;
  std::optional<std::string> url;
};

class PersonItem : public DCContent {
 public:
  using DCContent::DCContent;
  static std::shared_ptr<PersonItem> fromXml(const CardXmlNode& element);
  static std::shared_ptr<PersonItem> fromJson(const std::string& key,
                                              const nlohmann::ordered_json& map);
  std::optional<std::string> getDCContent() const override { return getDisplayName(); }
  std::string getDisplayName() const override;
  std::optional<std::string> getStaffEmail() const override;
  std::string getStaffUserId() const override;
  // The display name, cut to five characters and "..." when longer.
  std::string toString() const;
  std::optional<int64_t> imid;
  std::optional<int64_t> corpId;
  std::optional<std::string> uname;
  std::optional<std::string> staffName;
};

class ImageItem : public DCContent {
 public:
  using DCContent::DCContent;
  static std::shared_ptr<ImageItem> fromXml(const CardXmlNode& element);
  // Only "url" comes with a JSON content.
  static std::shared_ptr<ImageItem> fromJson(const std::string& key,
                                             const nlohmann::ordered_json& map);
  std::string toString() const;
  std::optional<std::string> getDCContent() const override;
  std::string getMd5() const override { return mMd5.value_or(""); }
  std::optional<std::string> mMd5, mT, mN, mOMd5, mOt, mW, mH, mOw, mOh, mUrl, mOUrl;
  std::optional<int64_t> mOSize;
};

class BizDataItem : public DCContent {
 public:
  using DCContent::DCContent;
  static std::shared_ptr<BizDataItem> fromXml(const CardXmlNode& element);
  // "content": a text as it is, a map as its JSON, anything else as its text form.
  static std::shared_ptr<BizDataItem> fromJson(const std::string& key,
                                               const nlohmann::ordered_json& map);
  std::optional<std::string> getDCContent() const override { return content; }
  std::optional<std::string> content;
};

class ArrayItem : public DCContent {
 public:
  using DCContent::DCContent;
  // Each entry of the map, in order, read as a JSON content; other results are dropped.
  static std::shared_ptr<ArrayItem> fromJson(const std::string& key,
                                             const nlohmann::ordered_json& map);
  // The texts of the "content" values of all items, concatenated; a tag's
  // value is its chip and adds no text.
  std::optional<std::string> getDCContent() const override;
  std::vector<std::string> getAnyValueList() const;
  std::vector<std::string> getAnyValueStringList() const;
  // Built on the first call with items and kept; throws for an item without key.
  const std::map<std::string, DCContentPtr>& toMap();
  void addAll(const std::vector<DCContentPtr>& more);
  bool isEmpty() const { return items.empty(); }
  std::vector<DCContentPtr> items;

 private:
  std::optional<std::map<std::string, DCContentPtr>> keyMap_;
  std::map<std::string, DCContentPtr> empty_;
};

class CustomItem : public ArrayItem {
 public:
  using ArrayItem::ArrayItem;
  static std::shared_ptr<CustomItem> fromJson(const std::string& key,
                                              const nlohmann::ordered_json& map);
  nlohmann::ordered_json getCustomParams() const;
};

class MixDataItem : public DCContent {
 public:
  using DCContent::DCContent;
  // The item for a "mix_data" element; none for an empty text or an unknown type.
  static DCContentPtr createMediaItemFromParser(const CardXmlNode& element);
  // The item for a JSON content map {"content": {...}}.
  static DCContentPtr createMediaItemFromJsonData(const std::string& key,
                                                  const nlohmann::ordered_json& map);
  virtual void createFromJsonObj(const nlohmann::ordered_json& object) = 0;
  std::optional<std::string> getDCContent() const override { return rawText; }
  std::string rawText;
};

class TTagItem : public MixDataItem {
 public:
  using MixDataItem::MixDataItem;
  void createFromJsonObj(const nlohmann::ordered_json& object) override;
  std::optional<std::string> getDCContent() const override;
  std::string content;
  std::string style = "default";
  // Its text piece, made on first use and kept.
  std::shared_ptr<DCInlinePiece> keptSpan;
};

class TatItem : public MixDataItem {
 public:
  using MixDataItem::MixDataItem;
  void createFromJsonObj(const nlohmann::ordered_json& object) override;
  std::optional<std::string> getDCContent() const override { return "@" + username.value_or(""); }
  std::optional<std::string> username;
  std::optional<int64_t> imid;
  bool atAll = false;
  // Its mention piece, made on first use and kept.
  std::shared_ptr<DCInlinePiece> keptSpan;
};

class CharacterItem : public MixDataItem {
 public:
  using MixDataItem::MixDataItem;
  CharacterItem() = default;
  // A character from values (a contact the user picked): its key and raw
  // text are empty texts.
  CharacterItem(int64_t cid, std::optional<std::string> name, std::optional<std::string> avatarMD5)
      : MixDataItem(std::string()), cid(cid), name(std::move(name)), avatarMD5(std::move(avatarMD5)) {}
  void createFromJsonObj(const nlohmann::ordered_json& object) override;
  std::optional<std::string> getDCContent() const override { return name.value_or(""); }
  std::string getMd5() const override { return avatarMD5.value_or(""); }
  int64_t cid = 0;
  std::optional<std::string> name;
  std::optional<std::string> avatarMD5;
};
class PersonItemNew : public CharacterItem {
 public:
  using CharacterItem::CharacterItem;
};
class GroupItem : public CharacterItem {
 public:
  using CharacterItem::CharacterItem;
};

class RichTextItem : public MixDataItem {
 public:
  using MixDataItem::MixDataItem;
  void createFromJsonObj(const nlohmann::ordered_json& object) override;
  std::optional<std::string> text;
  uint32_t color = 0xFF3377FF;
  std::optional<std::string> click, clickData, hover;
  std::optional<nlohmann::ordered_json> hoverData;
  bool bold = false, italic = false, lineThrough = false, underline = false;
};

class CountDownItem : public MixDataItem {
 public:
  using MixDataItem::MixDataItem;
  void createFromJsonObj(const nlohmann::ordered_json& object) override;
  uint32_t originalColor = 0xFF1C1D1F;
  uint32_t remindColor = 0xFFFF5040;
  int64_t finishTime = 0, remindTime = 0, displayType = 0;
};

class DCImageItem : public MixDataItem {
 public:
  using MixDataItem::MixDataItem;
  void createFromJsonObj(const nlohmann::ordered_json& object) override;
  std::optional<std::string> url, local;
  int64_t width = 0, height = 0;
};

class DCMoreItem : public MixDataItem {
 public:
  using MixDataItem::MixDataItem;
  void createFromJsonObj(const nlohmann::ordered_json& object) override;
  std::optional<std::string> content, click, clickData;
  uint32_t color = 0xFF3377FF;
  std::optional<bool> arrow, displayForced;
};

class TimerItem : public MixDataItem {
 public:
  using MixDataItem::MixDataItem;
  void createFromJsonObj(const nlohmann::ordered_json& object) override;
  int64_t startTime = 0;
  int64_t status = 0;
};

enum class DCFileTransferStatus {
  notStarted,
  inProgress,
  paused,
  cancelled,
  failed,
  done,
  deleted,
  transforming,
  transformFail,
  transformSuccess
};
// The text form of the logs: "DCFileTransferStatus." and the member's name.
std::string toString(DCFileTransferStatus status);

struct FileInfo {
  std::string id, name;
  int64_t size = 0;
  std::optional<std::string> type;
  std::string previewUrl, localFilePath;
  bool allowDownload = true;
  std::optional<DCFileTransferStatus> uploadStatus, downloadStatus;
  static FileInfo fromInfo(const nlohmann::ordered_json& map);
  static FileInfo fromMap(const nlohmann::ordered_json& map);
  nlohmann::ordered_json toMap() const;
  // What a files input submits: the content type and "completed" or "loading".
  nlohmann::ordered_json toSubmitMap() const;
  std::string toString() const;
};

class FilesItem : public MixDataItem {
 public:
  using MixDataItem::MixDataItem;
  void createFromJsonObj(const nlohmann::ordered_json& object) override;
  // Empties the file list and reads one file of each entry (each must be a map).
  void fetchFilesInfo(const nlohmann::ordered_json& list);
  std::optional<nlohmann::ordered_json> fieldMap;
  std::vector<FileInfo> files;
};

// Message items that never serve as card contents.
class LabelItem : public MediaItem {
 public:
  using MediaItem::MediaItem;
  std::optional<std::string> mContent, mEn;
  std::string toString() const;
};
class AtItem : public MediaItem {
 public:
  using MediaItem::MediaItem;
};
class AtAllItem : public MediaItem {
 public:
  using MediaItem::MediaItem;
};
class InfoItem : public MediaItem {
 public:
  using MediaItem::MediaItem;
  std::optional<std::string> name;
};
class AppInfoItem : public InfoItem {
 public:
  using InfoItem::InfoItem;
  // The attributes it reads: app id, name and robot uid.
  std::vector<std::string> attrNames{"app_id", "app_name", "robot_uid"};
  std::optional<int64_t> mAppId, mRobotUid;
  std::string toString() const;
};
class FuncInfoItem : public InfoItem {
 public:
  using InfoItem::InfoItem;
  // The attributes it reads: function id, name and English name.
  std::vector<std::string> attrNames{"func_id", "name", "en"};
  std::optional<int64_t> mFuncId;
  std::optional<std::string> mFuncEn;
  std::string toString() const;
};

struct Tag {
  std::string name;
  std::string value;
  std::string toString() const;
  // Tags of one name are equal, whatever their values.
  bool operator==(const Tag& other) const { return name == other.name; }
};

struct DynamicContentTuple {
  std::string contentId;
  int64_t type = 0, version = 0, agentId = 0;
};

struct MsgAttachment {};

struct ChatInfo {
  std::optional<int64_t> sMsgid2;
  std::optional<int64_t> sBasemsgid;
  std::optional<int64_t> chatType;
  std::optional<int64_t> chatId;
  std::string eventId, extFunType, extFun;
  std::shared_ptr<DynamicCardEngine> engine;
  // Throws CardContentError for a value of the wrong type.
  static ChatInfo fromMap(const nlohmann::ordered_json& map);
  // 2 and 6 give 2 (group), 7 gives 7 (service account), the rest 1.
  int chatTypeCode() const;
  MsgAttachment& initMsgAttachment();

 private:
  std::shared_ptr<MsgAttachment> attachment_;
};
