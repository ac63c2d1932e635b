// The gallery's model: paging by nine and then by four, the span counts,
// the selected page across member updates, tile and grid sizes and the
// visible members handed to the video service, against the module centre on
// a virtual clock.
#include "app/meeting/extras/gallery/zelk_gallery_page_view_model.h"

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"

namespace {

using namespace meeting_testing;

class GalleryModelTest : public MeetingWorldTest {
 protected:
  // The user and `others` more members in the call, sequence by uid.
  std::shared_ptr<Conference> meetingOf(int others) {
    auto c = meetingRecord();
    c->currentMember()->setStatus(ConfMemberStatus::inCall);
    c->joinedMembers = {c->currentMember()};
    c->allMembersMap.put(kSelf, c->currentMember());
    for (int i = 0; i < others; ++i) addMember(*c, 20000 + i, ConfMemberStatus::inCall);
    service().currentConf = c;
    return c;
  }
  static MemberPtr addMember(Conference& c, int64_t uid, ConfMemberStatus status) {
    auto m = ConferenceMember::create(uid, std::nullopt, "M" + std::to_string(uid));
    m->setStatus(status);
    m->partySequence = uid;
    c.allMembersMap.put(uid, m);
    if (status == ConfMemberStatus::inCall) c.joinedMembers.push_back(m);
    return m;
  }
  // Drops members from the end of the joined list.
  void keep(Conference& c, size_t count) {
    while (c.joinedMembers.size() > count) {
      c.allMembersMap.erase(c.joinedMembers.back()->uid);
      c.joinedMembers.pop_back();
    }
  }
  std::shared_ptr<ZelkGalleryPageViewModel> model() {
    auto m = ZelkGalleryPageViewModel::create();
    m->addListener([this] { ++notifications; });
    clock.runUntilIdle();
    notifications = 0;
    return m;
  }
  void update(ZelkGalleryPageViewModel& m) {
    m.upDateInCallMembers();
    clock.runUntilIdle();
  }
  static std::vector<size_t> pageSizes(const ZelkGalleryPageViewModel& m) {
    std::vector<size_t> out;
    for (const auto& page : m.pages) out.push_back(page.size());
    return out;
  }
  static std::vector<int64_t> uids(const std::vector<MemberPtr>& list) {
    std::vector<int64_t> out;
    for (const auto& m : list) out.push_back(m->uid);
    return out;
  }
  int notifications = 0;
};

TEST_F(GalleryModelTest, PagesAndSpanCountsFollowTheMemberCount) {
  struct Case {
    int members;  // in the call, the user included
    bool engineCreated;
    std::vector<size_t> pages;
    int span;
  };
  const Case cases[] = {
      {1, false, {1}, 1},      {2, false, {2}, 2},       {4, false, {4}, 2},
      {5, false, {5}, 3},      {9, false, {9}, 3},       {10, false, {9, 1}, 3},
      {19, false, {9, 9, 1}, 3}, {5, true, {4, 1}, 2},   {4, true, {4}, 2},
      {3, true, {3}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.members) + (c.engineCreated ? " after the engine" : ""));
    meetingOf(c.members - 1);
    auto m = model();
    if (c.engineCreated) {
      m->teklSdkCreateComplete();
      clock.runUntilIdle();
    }
    EXPECT_EQ(pageSizes(*m), c.pages);
    EXPECT_EQ(m->getSpanCount(), c.span);
    EXPECT_EQ(m->getGridViewItemCount(), c.span * c.span);
    EXPECT_EQ(m->pageState, (PageState{0, static_cast<int64_t>(c.pages.size())}));
    m->dispose();
  }
}

TEST_F(GalleryModelTest, WithoutAConferenceThereIsOneEmptyPage) {
  auto m = model();
  EXPECT_EQ(pageSizes(*m), (std::vector<size_t>{0}));
  EXPECT_EQ(m->pageState.toString(), "PageState{currentPage: 0, totalPageCount: 1}");
  EXPECT_EQ(m->getSpanCount(), 2);
  EXPECT_EQ(m->getGridViewItemCount(), 4);
  m->requestPageMember(0);  // no conference: nothing to lay out, nothing fails
  m->dispose();
}

TEST_F(GalleryModelTest, MembersAreTheJoinedAndWaitingInVideoOrder) {
  auto c = meetingOf(0);
  addMember(*c, 30002, ConfMemberStatus::inCall)->partySequence = 2;
  addMember(*c, 30001, ConfMemberStatus::inCall)->partySequence = 1;
  addMember(*c, 30009, ConfMemberStatus::waiting);
  addMember(*c, 30010, ConfMemberStatus::busy);  // neither joined nor waiting
  std::rotate(c->joinedMembers.begin(), c->joinedMembers.begin() + 1, c->joinedMembers.end());
  auto m = model();
  EXPECT_EQ(uids(m->members), (std::vector<int64_t>{kSelf, 30001, 30002, 30009}));
  EXPECT_EQ(m->members, m->memberListState->members);
  ASSERT_EQ(m->membersByUid.size(), 4u);
  EXPECT_EQ(m->membersByUid.at(30009)->uid, 30009);
  // Each update publishes a new list object.
  auto before = m->memberListState;
  update(*m);
  EXPECT_NE(before, m->memberListState);
  m->dispose();
}

TEST_F(GalleryModelTest, TheMemberListsAnswerReachesTheGallery) {
  // Joined alone; then the member list's answer fills the joined list.
  auto c = meetingOf(0);
  auto m = model();
  ASSERT_EQ(uids(m->members), (std::vector<int64_t>{kSelf}));
  for (int64_t uid : {20001, 20002, 20003}) addMember(*c, uid, ConfMemberStatus::inCall);
  service().notifyJoinedMemberChanged();
  clock.runUntilIdle();
  EXPECT_EQ(uids(m->members), (std::vector<int64_t>{kSelf, 20001, 20002, 20003}));
  EXPECT_EQ(pageSizes(*m), (std::vector<size_t>{4}));
  EXPECT_EQ(notifications, 1);
  m->dispose();
}

TEST_F(GalleryModelTest, TheSelectedPageSurvivesUpdatesUntilFewerThanTwoPagesRemain) {
  auto c = meetingOf(26);  // 27: pages of 9, 9, 9
  auto m = model();
  m->changeSelectIndex(2);
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(m->pageState, (PageState{2, 3}));
  // The selected page's members go to the video service.
  EXPECT_EQ(uids(c->videoLayoutData.visibleMembers), uids(m->pages[2]));

  keep(*c, 20);  // 9, 9, 2: still page 2
  update(*m);
  EXPECT_EQ(m->selectedPage, 2);
  EXPECT_EQ(m->pageState, (PageState{2, 3}));

  keep(*c, 12);  // 9, 3: page 2 is past the end, the last page is shown
  update(*m);
  EXPECT_EQ(m->selectedPage, 2);
  EXPECT_EQ(m->currentSelectPage(), 1);
  EXPECT_EQ(m->pageState, (PageState{1, 2}));
  m->requestPageMember(m->selectedPage);  // a stale index lays out the last page
  EXPECT_EQ(uids(c->videoLayoutData.visibleMembers), uids(m->pages[1]));

  keep(*c, 5);  // one page: back to the first
  update(*m);
  EXPECT_EQ(m->selectedPage, 0);
  EXPECT_EQ(m->pageState, (PageState{0, 1}));
  m->dispose();
}

TEST_F(GalleryModelTest, TilesAndGridAreSizedForTheSpaceGiven) {
  struct Case {
    int members;
    bool engineCreated;
    GallerySize available;
    int columns, rows;
    ECellRefer refer;
    GallerySize cell, grid;
  };
  const Case cases[] = {
      // Wide tiles would be too tall: the width decides.
      {4, false, {1000, 600}, 2, 2, ECellRefer::ECellRefer_Width, {498, 280.125}, {998, 563.25}},
      // A wide space: the height decides.
      {1, false, {1602, 452}, 1, 1, ECellRefer::ECellRefer_Height, {800, 450}, {800.5, 450}},
      {2, false, {1000, 600}, 2, 1, ECellRefer::ECellRefer_Width, {498, 280.125}, {998, 280.625}},
      {6, false, {2706, 904}, 3, 2, ECellRefer::ECellRefer_Height, {800, 450}, {2405.5, 902}},
      // Pages of four are sized by all the members, not by a page's span.
      {13, true, {1000, 600}, 3, 3, ECellRefer::ECellRefer_Width, {331.33333333333331, 186.375}, {998, 564.625}},
      {5, true, {1000, 600}, 3, 2, ECellRefer::ECellRefer_Width, {331.33333333333331, 186.375}, {998, 375.75}},
      {13, false, {1000, 600}, 3, 3, ECellRefer::ECellRefer_Width, {331.33333333333331, 186.375}, {998, 564.625}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    meetingOf(c.members - 1);
    auto m = model();
    if (c.engineCreated) {
      m->teklSdkCreateComplete();
      clock.runUntilIdle();
    }
    m->initItemWidthInfo(c.available);
    EXPECT_EQ(m->columns, c.columns);
    EXPECT_EQ(m->rows, c.rows);
    EXPECT_EQ(m->cellRefer, c.refer);
    EXPECT_DOUBLE_EQ(m->calculateItemHeight(), c.cell.height);
    EXPECT_DOUBLE_EQ(m->cellSize.width, c.cell.width);
    EXPECT_DOUBLE_EQ(m->calculateContainerWidth(), c.grid.width);
    EXPECT_DOUBLE_EQ(m->calculateContainerHeight(), c.grid.height);
    m->dispose();
  }
}

TEST_F(GalleryModelTest, NoRoomGivesEmptyTilesNotNegativeOnes) {
  meetingOf(3);
  auto m = model();
  for (GallerySize space : {GallerySize{0, 0}, GallerySize{1, 1}, GallerySize{3, 500}}) {
    m->initItemWidthInfo(space);
    EXPECT_GE(m->cellSize.width, 0);
    EXPECT_GE(m->cellSize.height, 0);
  }
  m->dispose();
}

TEST_F(GalleryModelTest, ABurstOfChangesLeadsToOneMoreUpdateAndNoneOnceDisposed) {
  meetingOf(2);
  auto m = model();
  // The run in progress, then exactly one follow-up for the whole burst.
  m->videoRenderOrderChanged();
  for (int i = 0; i < 5; ++i) m->videoRenderOrderChanged();
  clock.runUntilIdle();
  EXPECT_EQ(notifications, 2);

  m->dispose();
  m->videoRenderOrderChanged();
  m->changeSelectIndex(0);
  clock.runUntilIdle();
  EXPECT_EQ(notifications, 2);
}

// The model hears the services it registered with: the media engine's
// creation turns it to pages of four for good; the video order and a member
// change each bring one update; once disposed, none of them reach it.
TEST_F(GalleryModelTest, TheServicesItRegisteredWithDriveTheUpdates) {
  auto c = meetingOf(4);
  auto m = model();
  ASSERT_EQ(pageSizes(*m), (std::vector<size_t>{5}));
  auto& wrapper = ZelkTeklSdkWrapper::instance();
  wrapper.sdkCreated = true;
  wrapper.createStateDidChanged();
  clock.runUntilIdle();
  EXPECT_FALSE(m->ninePerPage);
  EXPECT_EQ(pageSizes(*m), (std::vector<size_t>{4, 1}));
  EXPECT_EQ(m->getSpanCount(), 2);
  m->initItemWidthInfo({1000, 600});
  EXPECT_EQ(std::pair(m->columns, m->rows), std::pair(3, 2)) << "sized for all five";

  auto video = ZelkMeetingModuleCenter::shared().read<ZelkMeetingVideoServiceProtocol>();
  ASSERT_NE(video, nullptr);
  notifications = 0;
  video->videoRenderOrderChanged();
  clock.runUntilIdle();
  EXPECT_EQ(notifications, 1);
  addMember(*c, 20100, ConfMemberStatus::inCall);
  service().notifyConferenceMemberChanged(*c, c->joinedMembers.back());
  clock.runUntilIdle();
  EXPECT_EQ(notifications, 2);
  EXPECT_EQ(pageSizes(*m), (std::vector<size_t>{4, 2}));

  m->dispose();
  wrapper.createStateDidChanged();
  video->videoRenderOrderChanged();
  service().notifyConferenceMemberChanged(*c, c->joinedMembers.back());
  clock.runUntilIdle();
  EXPECT_EQ(notifications, 2);
  wrapper.sdkCreated = false;
}

TEST(GallerySplitTest, SplitsIntoFullPagesAndARest) {
  std::vector<MemberPtr> list;
  for (int i = 0; i < 10; ++i) list.push_back(ConferenceMember::create(i, std::nullopt, "m"));
  EXPECT_EQ(ZelkGalleryPageViewModel::splitList(9, list).size(), 2u);
  EXPECT_EQ(ZelkGalleryPageViewModel::splitList(9, list).back().size(), 1u);
  EXPECT_EQ(ZelkGalleryPageViewModel::splitList(5, list).size(), 2u);
  EXPECT_EQ(ZelkGalleryPageViewModel::splitList(1, list).size(), 1u);
  EXPECT_EQ(ZelkGalleryPageViewModel::splitList(0, list).front().size(), 10u);
  EXPECT_TRUE(ZelkGalleryPageViewModel::splitList(4, {}).empty());
}

}  // namespace
