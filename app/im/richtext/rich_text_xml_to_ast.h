#pragma once
// A rich-text message of the messaging service (message XML: "text", "url"
// and "img" pieces under the root) turned into a streaming markdown card:
// the block list of the markdown view, kept by the card logic, and the card
// message that wraps a markdown rendering of the same content.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/im/richtext/md_node.h"

class DynamicCardLogic;

class RichTextXmlToAST {
 public:
  // The fixed parts of the card message; settings, not built into the code.
  struct Settings {
    std::string upgradePageUrl = "https://www.velacord.example/upgrade?t=groupmsg";
    std::string interactivityToken = "wq7nfhtkzpv2rbeucsdlgmoaxyhnq4tzkwrpbvesfcudlgmo";
  };
  static Settings& settings();

  // The card message for `message`, or `message` itself when it holds no
  // element or already is a card message (a "contents" piece); then the
  // card logic's block list stays unset. Sets `logic`'s block list otherwise.
  // Throws CardXmlError for a message that is no well-formed XML.
  std::string transMsgForRichTextMsg(const std::string& message, DynamicCardLogic& logic);
  // Without a card logic (tests, fuzzing): the text, and the block list in
  // `blocks` when it is made.
  std::string transform(const std::string& message, std::optional<MdNodeList>* blocks);

  static bool cfnSupported(const std::optional<std::string>& cfn);
  // The markdown text built so far (unescaped).
  const std::string& output() const { return output_; }

 private:
  void addToTextParsingStack(MdNodePtr node);
  void tryCloseListBlockByInline();
  void openBlock(MdNodePtr block);
  void closeBlock(const std::string& tag);
  void mergeInlineTextToBlock();
  void trimInlineStackStart();
  void trimInlineStackEnd();
  void trimInlineStackEndAll();
  bool tryMergeLastCloseBlockToParent();
  void tryOpenLiBlock(const std::string& t, int d, int i);
  void tryCloseLiBlock(int d, int i);
  MdNodePtr lastBlock() const { return blockStack_.empty() ? nullptr : blockStack_.back(); }

  MdNodeList blockStack_;
  MdNodeList textParsingStack_;
  std::string output_;
  bool afterImage_ = false;
};
