#pragma once
// Text that prints itself a few characters per tick so that a streamed card
// looks typed: a plain text (with its links recognised) or rich pieces
// (text runs by character, other pieces one at a time). Its progress is kept
// in the card engine's key-values under "dc_" + chat id + "_" + base message
// id + "_" + id, so a rebuilt view resumes; of one message only one element
// prints at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/im/cards/card_content_items.h"
#include "app/im/cards/text_link_util.h"
#include "app/im/richtext/rich_text.h"

class DynamicCardLogic;

struct TypewriterArgs {
  std::shared_ptr<ChatInfo> chatInfo;
  std::optional<DCInlinePiece> tailSpan;
  DynamicCardLogic* logic = nullptr;
  std::string id;
  // The element id in the card's revealed set ("" when none).
  std::string addedKey;
  double printTime = 2;
  int maxLines = 10000;
  std::function<void()> onComplete;
  std::optional<std::string> text;
  std::string align = "left";
  std::vector<DCInlinePiece> spans;
  DCTextStyle style;
  std::vector<DCInlinePiece> tagSpans;
};

class TypewriterText : public DCLiveText {
 public:
  static constexpr int64_t kMinPeriodMs = 40;
  static constexpr int64_t kMaxPeriodMs = 100;
  explicit TypewriterText(TypewriterArgs args);
  ~TypewriterText() override;
  DCRichText content(double width) override;

  std::string stateKey() const;
  std::string addedSetKey() const;
  int64_t interval() const { return interval_; }
  int64_t everyPrintLength() const { return everyPrintLength_; }
  bool printComplete() const { return printComplete_; }
  bool isPrinting() const { return isPrinting_; }
  const std::string& curDisplayText() const { return curDisplayText_; }
  int64_t curSpan() const { return curSpan_; }
  int64_t curIndex() const { return curIndex_; }

  // Print units: a text piece's length (UTF-16), 1 for any other piece.
  static int64_t _calculateTotalPrintUnit(const std::vector<DCInlinePiece>& spans);
  // Period and step for `remaining` units in `printTimeS` seconds; a period
  // of 0 when nothing is left or the print time is not positive.
  struct Pace {
    int64_t interval = 0;
    int64_t step = 1;
  };
  static Pace pace(int64_t remaining, double printTimeS, int64_t step);

 private:
  void _loadNormalData();
  void _loadRichTextData();
  void _startTyping();
  void tick();
  void _typingNormalText();
  void _typingRichText();
  void _typingComplete();
  void moveToLast();
  void _saveData();
  void _saveWidgetAddData(const std::string& key, const std::string& name, bool value);
  int64_t _calculateCurPrintUnit() const;
  int64_t textLength() const;
  std::vector<DCInlinePiece> linkPieces();

  TypewriterArgs a_;
  int64_t curSpan_ = 0, curIndex_ = 0;
  std::string curDisplayText_;
  uint64_t timer_ = 0;
  int64_t interval_ = 0, everyPrintLength_ = 1, totalLength_ = 0;
  bool printComplete_ = false, isPlainText_ = false, isPrinting_ = true;
};

// The pieces of a link-recognised text: titled links with their icon and
// name, untitled links as their address, both opening the browser; the
// rest in `style`.
class TextLinkPieces {
 public:
  static constexpr uint32_t kLinkColor = 0xFF3377FF;
  // Titles known from the cache replace their links; the others are asked
  // of the host, each address once per engine, in one request.
  static void loadTextLink(std::vector<Sentence>& sentences);
  static bool noLink(const std::vector<Sentence>& sentences);
  // A recognised link's 16 x 16 icon from the network, opening the link when tapped.
  static DCInlinePiece iconPiece(const std::string& url, std::function<void()> open);
  static std::vector<DCInlinePiece> build(const std::vector<Sentence>& sentences,
                                          const DCTextStyle& style, DynamicCardLogic* logic,
                                          bool withIcons);
};

// The revealed set of a message ("dc_added_" + chat id + "_" + base message
// id): a JSON text of element keys to truth values in the engine's
// key-values; an empty object when none or no object is stored.
nlohmann::ordered_json loadRevealedSet(const std::string& key);
// Sets one entry, keeping the others.
void saveRevealedSetEntry(const std::string& key, const std::string& name, bool value);
