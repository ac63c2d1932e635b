#include "app/im/card_views/dc_list_view.h"

#include <gtest/gtest.h>

#include "app/im/card_views/dc_embedded_view.h"
#include "app/im/card_views/dc_scroll_position.h"
#include "app/im/card_views/tests/one_element_card.h"

namespace {

// Four entries; the second has no "cell_id" and is skipped.
const char* kRows =
    R"(<array id="rows">)"
    R"(<custom><text id="cell_id" c="row"/><text id="name" c="Ann"/></custom>)"
    R"(<custom><text id="name" c="Nobody"/></custom>)"
    R"(<custom><text id="cell_id" c="row"/><text id="name" c="Bob"/></custom>)"
    R"(<custom><text id="cell_id" c="row"/><text id="name" c="Cy"/></custom>)"
    R"(</array>)";

class DCListViewTest : public OneElementCardTest {
 protected:
  // A list of `kRows` whose cell holds a label and a text field (directly),
  // and a text field inside a nested box.
  void show(const std::string& listAttrs) {
    showCard(std::string(R"(<list_view id="s" content="${rows.content}" )") + listAttrs + ">" +
                 R"(<flexbox id="row" direction="row"><item id="i_n" view="n"/><item id="i_f" view="f"/>)"
                 R"(<flexbox id="nested" direction="column"><item id="i_g" view="g"/></flexbox></flexbox>)"
                 R"(</list_view><label id="n" text="${name.content}"/><text_field id="f" text="${name.content}"/>)"
                 R"(<text_field id="g" text="deep"/>)",
             kRows);
    list = element<DCListView>();
    ASSERT_TRUE(list);
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& v : card.placedViews())
      if (v.text) out.push_back(v.text->plainText());
    return out;
  }

  std::shared_ptr<DCListView> list;
};

TEST_F(DCListViewTest, EntriesWithoutACellAreSkippedAndTheIndexIsTheArrayIndex) {
  show("");
  ASSERT_EQ(list->cellCopies().size(), 3u);
  EXPECT_EQ(list->cellCopies()[0].index, 0u);
  EXPECT_EQ(list->cellCopies()[1].index, 2u);
  EXPECT_EQ(list->cellCopies()[2].index, 3u);
  const auto shown = texts();
  for (const char* name : {"Ann", "Bob", "Cy"})
    EXPECT_NE(std::find(shown.begin(), shown.end(), name), shown.end()) << name;
  EXPECT_EQ(std::find(shown.begin(), shown.end(), "Nobody"), shown.end());

  // Only the cells' direct inputs submit, each with its entry's index.
  const auto input = list->getUserInput();
  ASSERT_TRUE(input);
  ASSERT_EQ(input->size(), 1u);
  EXPECT_EQ(input->at(0).name, "s");
  const json fields = json::parse(input->at(0).value);
  ASSERT_EQ(fields.size(), 3u);
  const char* names[] = {"Ann", "Bob", "Cy"};
  const char* indexes[] = {"0", "2", "3"};
  for (size_t i = 0; i < 3; ++i) {
    // The element's id in a cell carries the cell's instance key.
    EXPECT_EQ(fields[i]["name"], std::string("f_") + indexes[i]);
    EXPECT_EQ(fields[i]["value"], names[i]);
    EXPECT_EQ(fields[i]["index"], indexes[i]);
  }
  // Each cell's input keeps its own state: its instance key is the same index.
  EXPECT_TRUE(DCViewStates::find<DCEmbeddedView>(&logic, "2"));
  EXPECT_FALSE(DCViewStates::find<DCEmbeddedView>(&logic, "1"));
}

TEST_F(DCListViewTest, LimitsScrollOrCut) {
  struct Case {
    const char* attrs;
    bool scrolls, cut;
  };
  for (const auto& c : {Case{R"(max_height="40" can_scroll="1")", true, false},
                        Case{R"(max_height="40")", false, true},
                        Case{R"(can_scroll="0")", false, false}}) {
    SCOPED_TRACE(c.attrs);
    reset();
    show(c.attrs);
    const DCPlacedView* area = nullptr;
    for (const auto& v : card.placedViews())
      if (v.node->kind == "scroll") area = &v;
    EXPECT_EQ(area != nullptr, c.scrolls || c.cut);
    if (!area) continue;
    EXPECT_EQ(area->rect.height(), 40);
    EXPECT_EQ(static_cast<bool>(area->node->scrollY), c.scrolls);
    EXPECT_GT(area->content.height(), 40) << "three cells are taller than the limit";
  }
}

TEST_F(DCListViewTest, AHorizontalScrollingListReportsItsOffset) {
  show(R"(direction="horizontal" can_scroll="1" max_width="120")");
  EXPECT_EQ(list->getScrollOffset(), 0);
  const DCViewNode* area = nullptr;
  for (const auto& v : card.placedViews())
    if (v.node->kind == "scroll") area = v.node;
  ASSERT_TRUE(area && area->scrollX);
  area->scrollX->jumpTo(30);
  EXPECT_EQ(list->getScrollOffset(), 30);
  reset();
  show("");
  EXPECT_EQ(list->getScrollOffset(), 0) << "a plain list does not scroll";
}

}  // namespace
