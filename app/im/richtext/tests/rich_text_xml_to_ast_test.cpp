/*
 * Turns message XML into a rich-text card message and checks the results against each other: the
 * message returned, the markdown left in the converter's output() and the block list handed out
 * separately. A conversion must run before output() is read. Several tests parse the result again,
 * since text is escaped once for markdown and once for XML, and reading it back must give the
 * original characters. Trees of nodes are compared in their text form.
 */
#include "app/im/richtext/rich_text_xml_to_ast.h"

#include <gtest/gtest.h>

#include "app/im/cards/card_xml.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/richtext/markdown_parser.h"
#include "card_fixture.h"
#include "md_tree_text.h"

namespace {

using json = nlohmann::ordered_json;

class RichTextXmlToASTTest : public CardTest {};

TEST_F(RichTextXmlToASTTest, ConvertsMessagesToMarkdownAndBlocks) {
  const json cases = json::parse(fixture("rich_text_messages.json"));
  // An empty case list would let the loop pass without checking anything.
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c["name"].get<std::string>());
    // A new converter for each case, since output() is state left by the last conversion.
    RichTextXmlToAST converter;
    std::optional<MdNodeList> blocks;
    converter.transform(c["xml"].get<std::string>(), &blocks);
    EXPECT_EQ(converter.output(), c["markdown"].get<std::string>());
    // Asserted before the dereference below: an empty optional must end the test there.
    ASSERT_TRUE(blocks);
    EXPECT_EQ(mdTreeText(*blocks), c["blocks"].get<std::string>());
  }
}

TEST_F(RichTextXmlToASTTest, WrapsTheMarkdownInTheRichTextCardMessage) {
  DynamicCardLogic logic;
  logic.chatInfo = std::make_shared<ChatInfo>();
  logic.chatInfo->sBasemsgid = 8272821131168380931;
  // The source "a&amp;b" is read as "a&b". Markdown escapes the ampersand as "\&", and XML then
  // writes that as "\&amp;". The block list skips the markdown step and holds "a&b".
  const std::string out =
      RichTextXmlToAST().transMsgForRichTextMsg("<msg><text c=\"a&amp;b\"/></msg>", logic);
  const std::string expected =
      "    <msg><text c=\"您收到一条动态卡片消息\" cfn=\"8\" apns=\"收到一条消息\"><contents>"
      "<text id=\"ai_markdown\" c=\"a\\&amp;b\"/><text id=\"vcengine_md_style\" c=\"richtext\"/>"
      "</contents><engines><engine t=\"vcengine\" n=\"streaming_render_rt\" v=\"30\" url=\"\" "
      "ts=\"0\"/></engines><tags><tag name=\"interactivity_expire\" value=\"8465005490702\"/>"
      "<tag name=\"interactivity_token\" value=\"wq7nfhtkzpv2rbeucsdlgmoaxyhnq4tzkwrpbvesfcudlgmo\"/>"
      "<tag name=\"interactivity_expire\" value=\"8509980412599\"/>"
      "<tag name=\"card_id\" value=\"8272821131168380929\"/></tags><init_personal_msg_content/>"
      "</text><text c=\"，请\" cfn=\"999\"/><url ref=\"https://www.velacord.example/upgrade?t="
      "groupmsg\" c=\"安装新版sovik\" cfn=\"999\"/><text c=\"查看\" cfn=\"999\"/>"
      "<knowledge_link action=\"1\" /></msg>\n    ";
  // The whole string is compared, so blanks, the line break at the end and the order of the tags
  // count too.
  EXPECT_EQ(out, expected);
  ASSERT_TRUE(logic.richTextElements);
  EXPECT_EQ(mdTreeText(mdNodesFromJson(*logic.richTextElements)), "p[s=0](\"a&b\")");
}

// Two inputs pass through unchanged: text that is no XML at all, and a message that already has a
// contents element. One logic object serves both, so a block list set by either would be noticed.
// Markup that starts but breaks off is different: it throws, and the caller has to handle that.
TEST_F(RichTextXmlToASTTest, ACardMessageOrAMessageWithoutElementsStaysAsItIs) {
  DynamicCardLogic logic;
  for (const std::string message :
       {std::string("no markup at all"),
        std::string("<msg><text c=\"a\"/><text c=\"card\"><contents/></text></msg>")}) {
    EXPECT_EQ(RichTextXmlToAST().transMsgForRichTextMsg(message, logic), message);
    EXPECT_FALSE(logic.richTextElements) << "the block list stays unset";
  }
  EXPECT_THROW(RichTextXmlToAST().transMsgForRichTextMsg("<msg><text", logic), CardXmlError);
}

TEST_F(RichTextXmlToASTTest, AnImageIsEscapedOnceAndReadBackAsItWas) {
  RichTextXmlToAST converter;
  // A null block list is accepted: the caller then gets the message alone.
  const std::string message = converter.transform(
      "<msg><img md5=\"a&amp;b\" t=\"png\" w=\"1\" h=\"1\"/></msg>", nullptr);
  // Parsing undoes the XML escape, so the attribute holds the markdown itself. An image escaped
  // twice would still show "&amp;" in its md5 at this point. If no element has the id, the
  // markdown stays empty and the comparison fails.
  const auto doc = parseCardXml(message);
  std::string markdown;
  for (const auto& e : doc->descendantElements()) {
    if (e->attribute("id") == std::optional<std::string>("ai_markdown")) markdown = *e->attribute("c");
  }
  EXPECT_EQ(markdown, "\n<vcImg md5=\"a&b\" t=\"png\" w=\"1\" h=\"1\">rt_img</vcImg>\n\n");
  const auto nodes = parseMarkdown(markdown, CardExtensionSet::create());
  EXPECT_EQ(mdTreeText(nodes), "p(vcImg[md5=a&b,t=png,w=1,h=1](\"rt_img\"))");
}

// After the XML is read, the text is literally an "at" tag. The markdown has to escape it, so that
// parsing gives one paragraph of plain text with brackets and quotes intact, and no element.
TEST_F(RichTextXmlToASTTest, PlainTextNeverBecomesAMention) {
  RichTextXmlToAST converter;
  converter.transform("<msg><text c=\"&lt;at imid=&quot;all&quot;&gt;x&lt;/at&gt;\"/></msg>",
                      nullptr);
  const auto nodes = parseMarkdown(converter.output(), CardExtensionSet::create());
  EXPECT_EQ(mdTreeText(nodes), "p(\"<at imid=\"all\">x</at>\")");
}

// A missing or empty number counts as supported, and so do 19, -3 and 999, while 20 does not. The
// whole string must be a number: "12a" is refused although it starts with 12.
TEST_F(RichTextXmlToASTTest, FormatNumbers) {
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {std::nullopt, true}, {"", true},    {"19", true},  {"-3", true},
      {"999", true},        {"20", false}, {"x", false},  {"12a", false}};
  for (const auto& [cfn, supported] : cases) {
    EXPECT_EQ(RichTextXmlToAST::cfnSupported(cfn), supported) << cfn.value_or("none");
  }
}

}  // namespace
