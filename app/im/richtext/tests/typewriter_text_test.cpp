/*
 * Prints texts piece by piece under the fixture's clock and checks what is visible after a given
 * number of ticks. A typewriter takes its text or pieces from its arguments, moves forward on a
 * timer, and content() gives the part shown so far. Its progress is stored in the
 * DynamicEngineLogic singleton, not only in the view, so a view made later with the same chat,
 * message and id goes on from there. Tests therefore use a new id or reset the singleton when they
 * need a fresh start. Elements of one message also depend on each other: a later one waits for an
 * earlier one.
 */
#include "app/im/richtext/typewriter_text.h"

#include <gtest/gtest.h>

#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/idc_ability_rich_text.h"
#include "card_fixture.h"

namespace {

using json = nlohmann::ordered_json;

// All typewriters here belong to chat 5 and message 9, which gives the "dc_5_9_" in the keys. They
// hold a plain pointer to the fixture's logic, so they must be gone before the fixture is.
class TypewriterTextTest : public CardTest {
 protected:
  TypewriterTextTest() {
    chat->chatId = 5;
    chat->sBasemsgid = 9;
    // Turns printing on; with 0, rich pieces are shown whole at once.
    logic.needFlowPrint = 1;
  }

  // A plain-text typewriter as the label makes it: the completion clears the printing flag.
  std::unique_ptr<TypewriterText> plain(const std::string& id, const std::string& text,
                                        double printTime) {
    TypewriterArgs a;
    a.chatInfo = chat;
    a.logic = &logic;
    a.id = id;
    a.addedKey = id + "_item";
    a.printTime = printTime;
    a.text = text;
    const std::string key = "dc_5_9_" + id;
    // The key is captured by value: the callback runs after this function's arguments may be gone.
    a.onComplete = [key, this] {
      DynamicEngineLogic::getInstance().savePrintingFlag(key, false);
      completed.push_back(key);
    };
    return std::make_unique<TypewriterText>(std::move(a));
  }

  std::string shown(TypewriterText& t) { return t.content(1000).plainText(); }

  // The stored value is a string that itself holds JSON, so it is parsed once more. It maps each
  // added key to whether its text is fully revealed; with nothing stored the result is null.
  json revealed() {
    const auto stored = DynamicEngineLogic::getInstance().getKeyValue("dc_added_5_9");
    return stored ? json::parse(stored->get<std::string>()) : json();
  }

  std::shared_ptr<ChatInfo> chat = std::make_shared<ChatInfo>();
  DynamicCardLogic logic;
  // Keys in the order of completion, so both a repeated completion and a wrong order show.
  std::vector<std::string> completed;
};

TEST_F(TypewriterTextTest, PeriodAndStepFollowTheUnitsLeft) {
  struct Case {
    int64_t units;
    double printTime;
    int64_t interval, step;
  };
  // The period is the print time divided by the units, kept between 40 and 100 ms. Where 40 ms is
  // the bound, the step grows to keep the total time: 25 units in 0.1 s would be 4 ms each, 100 ms
  // hold 2.5 ticks of 40 ms, and 25 / 2.5 is 10 units a tick.
  const Case cases[] = {
      {30, 2, 66, 1},                   // 2000 / 30 = 66 ms a character
      {10, 2, 100, 1},                  // 200 ms, clamped to 100
      {500, 2, 40, 10},                 // 4 ms: 40 ms and 500 / 50 characters a tick
      {25, 0.1, 40, 10}, {0, 2, 0, 1},  // nothing left
      {30, 0, 0, 1},                    // no time to print in: all at once
      {30, -1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.units) + " units in " + std::to_string(c.printTime) + " s");
    const auto p = TypewriterText::pace(c.units, c.printTime, 1);
    EXPECT_EQ(p.interval, c.interval);
    EXPECT_EQ(p.step, c.step);
    if (c.units == 0) continue;
    // The cases share the id "label", so without a reset each would resume at the position the one
    // before it had saved.
    DynamicEngineLogic::resetForTesting();
    auto t = plain("label", std::string(static_cast<size_t>(c.units), 'x'), c.printTime);
    EXPECT_EQ(t->interval(), c.interval);
    EXPECT_EQ(t->everyPrintLength(), c.step);
  }
}

TEST_F(TypewriterTextTest, PrintsPlainTextTickByTickAndMarksItRevealed) {
  const std::string text = "abcdefghijklmnopqrstuvwxy";  // 25 characters, 10 a tick
  auto t = plain("label", text, 0.1);
  EXPECT_EQ(t->interval(), 40);
  // Nothing is visible before the first tick, but the entry in the revealed map is there at once,
  // as false.
  EXPECT_EQ(shown(*t), "");
  EXPECT_EQ(revealed(), (json{{"label_item", false}}));
  clock.advance(40);
  EXPECT_EQ(shown(*t), text.substr(0, 10));
  clock.advance(40);
  EXPECT_EQ(shown(*t), text.substr(0, 20));
  EXPECT_TRUE(t->isPrinting());
  // Only 5 characters are left for this third tick. A plain text completes in the tick that shows
  // its last character.
  clock.advance(40);
  EXPECT_EQ(shown(*t), text);
  EXPECT_TRUE(t->printComplete());
  EXPECT_EQ(completed, std::vector<std::string>{"dc_5_9_label"});
  EXPECT_EQ(revealed(), (json{{"label_item", true}}));
  // Time for ten more ticks, none of which may complete the text again.
  clock.advance(400);
  EXPECT_EQ(completed.size(), 1u) << "the timer stops after completion";
}

TEST_F(TypewriterTextTest, ZeroPrintTimeAndEmptyTextShowEverythingAtOnce) {
  auto none = plain("a", "whole text", 0);
  EXPECT_EQ(shown(*none), "whole text");
  EXPECT_TRUE(none->printComplete());
  auto negative = plain("b", "other", -2);
  EXPECT_EQ(shown(*negative), "other");
  // An empty text has nothing to print and is complete at once, whatever its print time.
  auto empty = plain("c", "", 2);
  EXPECT_TRUE(empty->printComplete());
  clock.advance(1000);
  EXPECT_EQ(shown(*none), "whole text");
  // One completion for each of the three, and none added by the second that has passed.
  EXPECT_EQ(completed.size(), 3u);
}

TEST_F(TypewriterTextTest, ResumesWhereARebuiltViewStopped) {
  const std::string text = "abcdefghijklmnopqrstuvwxy";
  auto first = plain("label", text, 0.1);
  clock.advance(40);
  EXPECT_EQ(shown(*first), text.substr(0, 10));
  first.reset();  // the card is built again
  auto second = plain("label", text, 0.1);
  // Read back from the stored progress, since the first view is destroyed. The second goes on in
  // steps of 10 as the first did, so two more ticks bring it to 20 and then to all 25 characters.
  EXPECT_EQ(second->curIndex(), 10);
  EXPECT_EQ(second->interval(), 40);
  EXPECT_EQ(shown(*second), text.substr(0, 10));
  clock.advance(40);
  EXPECT_EQ(shown(*second), text.substr(0, 20));
  clock.advance(40);
  EXPECT_TRUE(second->printComplete());
  // Made again after completion: complete at once.
  second.reset();
  auto third = plain("label", text, 0.1);
  EXPECT_TRUE(third->printComplete());
  EXPECT_EQ(shown(*third), text);
  // A shorter text than the saved position shows whole.
  DynamicEngineLogic::resetForTesting();
  // Two ticks of 10 save position 20. The next text has 3 characters, so that position lies past
  // its end; it must count as finished and not reach outside the text.
  auto grow = plain("g", text, 0.1);
  clock.advance(80);
  grow.reset();
  auto shorter = plain("g", "abc", 0.1);
  EXPECT_EQ(shown(*shorter), "abc");
  EXPECT_TRUE(shorter->printComplete());
}

TEST_F(TypewriterTextTest, ElementsOfOneMessagePrintInTurn) {
  // 500 ms over 10 characters gives 50 ms, inside the 40 to 100 range, so the step stays 1.
  auto a = plain("a", "0123456789", 0.5);  // 50 ms, one a tick
  auto b = plain("b", "abcdefghij", 0.5);
  ASSERT_EQ(a->interval(), 50);
  ASSERT_EQ(b->interval(), 50);
  clock.advance(50);
  EXPECT_EQ(shown(*a), "0");
  EXPECT_EQ(shown(*b), "") << "b waits while a prints";
  clock.advance(50 * 8);
  EXPECT_EQ(shown(*a), "012345678");
  EXPECT_EQ(shown(*b), "");
  // The tenth tick of both timers: a shows its last character and completes, and b, whose tick
  // comes after it at the same moment, is free to print its first.
  clock.advance(50);
  EXPECT_TRUE(a->printComplete());
  EXPECT_EQ(shown(*b), "a") << "b's tick after a's completing one prints";
  clock.advance(50 * 10);
  EXPECT_TRUE(b->printComplete());
  EXPECT_EQ(completed, (std::vector<std::string>{"dc_5_9_a", "dc_5_9_b"}));
}

// Each piece has its own steps: 25 letters at 11 a tick are shown as 11, 22 and 25. A tick never
// runs over into the next piece, and moving on from a text takes a tick of its own. An image
// counts as one unit.
TEST_F(TypewriterTextTest, RichTextMovesToTheNextPieceAfterTheLastCharacters) {
  auto image = std::make_shared<DCViewNode>();
  image->kind = "image";
  DCInlinePiece view;
  view.view = image;
  view.viewWidth = view.viewHeight = 10;
  TypewriterArgs a;
  a.chatInfo = chat;
  a.logic = &logic;
  a.id = "rich";
  a.printTime = 0.1;  // 25 + 1 + 2 = 28 units: 40 ms, 28 / 2.5 = 11 a tick
  a.spans = {{std::string(25, 'x'), {}}, view, {"yz", {}}};
  a.tagSpans = {DCInlinePiece{"#tag", {}}};
  TypewriterText t(std::move(a));
  ASSERT_EQ(t.everyPrintLength(), 11);
  // The image adds nothing to the plain text, so the number of pieces is what shows that it has
  // appeared.
  auto pieces = [&] { return t.content(1000).pieces.size(); };
  clock.advance(40);
  EXPECT_EQ(t.content(1000).plainText(), std::string(11, 'x'));
  clock.advance(80);
  EXPECT_EQ(t.content(1000).plainText(), std::string(25, 'x'));
  clock.advance(40);  // the piece is done: on to the image, shown nothing new
  EXPECT_EQ(t.curSpan(), 1);
  EXPECT_EQ(pieces(), 1u);
  clock.advance(40);  // "periodic Not Text": the image appears
  EXPECT_EQ(t.curSpan(), 2);
  EXPECT_EQ(pieces(), 2u);
  clock.advance(40);
  EXPECT_EQ(t.content(1000).plainText(), std::string(25, 'x') + "yz");
  // All characters are visible, but the step past the last piece is still due. Only that tick
  // completes the print and lets the tags appear.
  EXPECT_FALSE(t.printComplete());
  clock.advance(40);
  EXPECT_TRUE(t.printComplete());
  EXPECT_EQ(t.content(1000).plainText(), std::string(25, 'x') + "yz#tag") << "tags after the end";
}

// The last piece is drawn as it prints, without its tap; once everything is shown it is the
// piece itself again, whether printed tick by tick or shown whole at once.
TEST_F(TypewriterTextTest, APrintedLastPieceKeepsItsTap) {
  for (const int streams : {1, 0}) {
    SCOPED_TRACE(streams);
    logic.needFlowPrint = streams;
    int taps = 0;
    DCInlinePiece link{"link", {}};
    link.onTap = [&taps] { ++taps; };
    TypewriterArgs a;
    a.chatInfo = chat;
    a.logic = &logic;
    // The id differs between the two passes: with the same one, the second would find the finished
    // print of the first and never test its own way.
    a.id = "tap" + std::to_string(streams);
    a.addedKey = a.id;
    a.printTime = 0.1;
    a.spans = {{"see ", {}}, link};
    TypewriterText t(std::move(a));
    // At most ten ticks, so a print that never ends fails the assertion below and does not hang
    // the test.
    for (int i = 0; i < 10 && !t.printComplete(); ++i) clock.advance(40);
    ASSERT_TRUE(t.printComplete());
    const DCRichText shown = t.content(1000);
    EXPECT_EQ(shown.plainText(), "see link");
    ASSERT_FALSE(shown.pieces.empty());
    // Checked first, since calling an empty std::function throws.
    ASSERT_TRUE(shown.pieces.back().onTap);
    shown.pieces.back().onTap();
    EXPECT_EQ(taps, 1);
  }
}

// A view made again for a finished print starts complete: its trailing tags
// and the last piece's tap are there at once, and nothing prints again;
// content that has grown since goes on printing from where it stopped.
TEST_F(TypewriterTextTest, AFinishedRichPrintIsShownWholeByALaterView) {
  int taps = 0;
  // Each call uses the same id, so the views below share one stored progress and differ only in
  // their pieces.
  auto args = [&](std::vector<DCInlinePiece> spans) {
    TypewriterArgs a;
    a.chatInfo = chat;
    a.logic = &logic;
    a.id = "again";
    a.addedKey = "again";
    a.printTime = 0.1;
    a.spans = std::move(spans);
    a.tagSpans = {DCInlinePiece{"#tag", {}}};
    a.onComplete = [this] { completed.push_back("again"); };
    return a;
  };
  DCInlinePiece link{"link", {}};
  link.onTap = [&taps] { ++taps; };
  {
    // In a scope of its own: this view is destroyed before the next one is made, and only the
    // stored progress remains.
    TypewriterText first(args({{"see ", {}}, link}));
    for (int i = 0; i < 10 && !first.printComplete(); ++i) clock.advance(40);
    ASSERT_TRUE(first.printComplete());
    ASSERT_EQ(first.content(1000).plainText(), "see link#tag");
  }
  ASSERT_EQ(completed.size(), 1u);
  // Complete from its construction, with no tick in between. The three pieces are the text, the
  // link and the tag.
  TypewriterText later(args({{"see ", {}}, link}));
  EXPECT_TRUE(later.printComplete());
  EXPECT_FALSE(later.isPrinting());
  const DCRichText shown = later.content(1000);
  EXPECT_EQ(shown.plainText(), "see link#tag");
  ASSERT_EQ(shown.pieces.size(), 3u);
  ASSERT_TRUE(shown.pieces[1].onTap);
  shown.pieces[1].onTap();
  EXPECT_EQ(taps, 1);
  clock.advance(400);
  EXPECT_EQ(completed.size(), 1u) << "no second print";

  // A third piece was added to a finished print. The 8 characters already printed show at once,
  // the tags are withdrawn, and they return when " more" has been printed.
  TypewriterText grown(args({{"see ", {}}, link, {" more", {}}}));
  EXPECT_FALSE(grown.printComplete());
  EXPECT_TRUE(grown.isPrinting());
  EXPECT_EQ(grown.content(1000).plainText(), "see link") << "no tags while it prints";
  for (int i = 0; i < 10 && !grown.printComplete(); ++i) clock.advance(40);
  EXPECT_EQ(grown.content(1000).plainText(), "see link more#tag");
}

TEST_F(TypewriterTextTest, ACardThatDoesNotStreamShowsRichPiecesWhole) {
  logic.needFlowPrint = 0;
  TypewriterArgs a;
  a.chatInfo = chat;
  a.logic = &logic;
  a.id = "r";
  a.spans = {{"one ", {}}, {"two", {}}};
  TypewriterText t(std::move(a));
  // No clock step comes before this: the pieces are complete as soon as the view is made.
  EXPECT_TRUE(t.printComplete());
  EXPECT_EQ(t.content(1000).plainText(), "one two");
  // A print that an earlier view left under way is shown whole too.
  DynamicEngineLogic::getInstance().saveKeyValue(IDCAbilityRichText::printKey(*chat, "r2"),
                                                 nlohmann::ordered_json{{"isPrinting", true}});
  // The stored state above says that "r2" is still printing. Without streaming that must not
  // matter, or the text would wait for ticks.
  TypewriterArgs b;
  b.chatInfo = chat;
  b.logic = &logic;
  b.id = "r2";
  b.spans = {{"three ", {}}, {"four", {}}};
  TypewriterText later(std::move(b));
  EXPECT_TRUE(later.printComplete());
  EXPECT_EQ(later.content(1000).plainText(), "three four");
}

// Of a printed plain text, links the host has not named show as their
// address and a named one as its icon and name; once every link of the text
// has its name, none is an address any more and the text shows plain.
TEST_F(TypewriterTextTest, NamedLinksShowTheirNameUntilEveryLinkIsNamed) {
  auto& engineLogic = DynamicEngineLogic::getInstance();
  // Stores a link's name and icon in the cache under its address, where the view looks them up.
  auto named = [&](const std::string& url, const std::string& name) {
    Sentence s;
    s.rawSentence = url;
    s.hasTransformed = true;
    s.icon = "https://icons.example/" + name + ".png";
    s.name = name;
    engineLogic.saveOrUpdateCache(url, s.toMap());
  };
  named("https://a.example/x", "Alpha");
  const std::string both = "see https://a.example/x and https://b.example/y";
  // A print time of 0 completes the text at once, so the links can be checked without ticks.
  auto t = plain("links", both, 0);
  ASSERT_TRUE(t->printComplete());
  DCRichText shown = t->content(1000);
  EXPECT_EQ(shown.plainText(), "see Alpha and https://b.example/y");
  // The last piece is empty, because the text ends with the second address, but it is still
  // counted.
  ASSERT_EQ(shown.pieces.size(), 6u) << "text, icon, name, text, address, rest";
  EXPECT_TRUE(shown.pieces[1].view) << "the named link's icon";
  EXPECT_EQ(shown.pieces[2].style.color, TextLinkPieces::kLinkColor);
  EXPECT_EQ(shown.pieces[4].style.color, TextLinkPieces::kLinkColor);

  named("https://b.example/y", "Beta");
  // The same view is asked again: names are looked up when the content is built, so one that
  // arrives after the print still takes effect. The single piece holds the original text, with no
  // tap.
  shown = t->content(1000);
  ASSERT_EQ(shown.pieces.size(), 1u);
  EXPECT_EQ(shown.pieces[0].text, both);
  EXPECT_FALSE(shown.pieces[0].onTap);
  EXPECT_EQ(shown.id, "links") << "the text view is identified by the label's key";
}

// A field that is not set prints as "null", while an empty string prints as nothing: the two must
// stay distinct, as localIcon shows before and after it is set to "".
TEST(SentenceTest, TextFormNamesEveryField) {
  Sentence s;
  s.rawSentence = "https://a.example/x";
  s.isUrl = true;
  s.icon = "https://icons.example/a.png";
  EXPECT_EQ(s.toString(),
            "Sentence(rawSentence: https://a.example/x, isUrl: true, hasTransformed: false, "
            "name: null, icon: https://icons.example/a.png, localIcon: null)");
  s.name = "Alpha";
  s.localIcon = "";
  s.hasTransformed = true;
  s.isUrl = false;
  EXPECT_EQ(s.toString(),
            "Sentence(rawSentence: https://a.example/x, isUrl: false, hasTransformed: true, "
            "name: Alpha, icon: https://icons.example/a.png, localIcon: )");
}

}  // namespace
