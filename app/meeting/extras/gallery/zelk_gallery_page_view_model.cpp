/*
 * Builds the gallery's pages from the current conference and sizes its tiles. The conference
 * service, the video service and the SDK wrapper call in as listeners, and those calls go through
 * one refresh limiter into _upDateInCallMembers, which rebuilds the member list, the uid map, the
 * pages and the page indicator before it notifies. An update does not tell the video service what
 * is on screen: that happens through requestPageMember, directly or by way of changeSelectIndex.
 * Tile sizing is a separate step, run by initItemWidthInfo, and the container getters return what
 * its last call stored.
 */
#include "app/meeting/extras/gallery/zelk_gallery_page_view_model.h"

#include <algorithm>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/services/refresh_limiter.h"

namespace {

// Null both when no conference service is registered and when there is no current conference.
std::shared_ptr<Conference> currentConference() {
  auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
  return service ? service->currentConf : nullptr;
}

std::shared_ptr<ZelkMeetingVideoServiceProtocol> videoService() {
  return ZelkMeetingModuleCenter::shared().read<ZelkMeetingVideoServiceProtocol>();
}

// Columns and rows of the tiles for `count` gallery members.
std::pair<int, int> gridShape(size_t count) {
  if (count == 1) return {1, 1};
  if (count == 2) return {2, 1};
  if (count == 3 || count == 4) return {2, 2};
  if (count == 5 || count == 6) return {3, 2};
  // Seven or more members land here, and so does an empty list, so neither count is ever zero when
  // _expectedCellSize divides by it.
  return {3, 3};
}

}  // namespace

std::string PageState::toString() const {
  return "PageState{currentPage: " + std::to_string(currentPage) +
         ", totalPageCount: " + std::to_string(totalPageCount) + "}";
}

// Registration happens here and not in the constructor because the listeners are handed the shared
// pointer, which exists only once the object is built.
std::shared_ptr<ZelkGalleryPageViewModel> ZelkGalleryPageViewModel::create() {
  auto model = std::make_shared<ZelkGalleryPageViewModel>();
  ZelkTeklSdkWrapper::instance().registerListener(model);
  if (auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull())
    service->registerListener(model);
  if (auto video = videoService()) video->registerListener(model);
  model->registered_ = true;
  model->upDateInCallMembers();
  return model;
}

ZelkGalleryPageViewModel::ZelkGalleryPageViewModel()
    // The pause after a run is far below the scheduler's millisecond tick:
    // the limiter only keeps runs from overlapping and folds bursts.
    : refreshLimiter_(std::make_unique<RefreshLimiter>([this] { return _upDateInCallMembers(); }, 0)) {}

// Defined here because the header only forward-declares RefreshLimiter, and the unique_ptr needs
// the full type to delete it.
ZelkGalleryPageViewModel::~ZelkGalleryPageViewModel() = default;

void ZelkGalleryPageViewModel::dispose() {
  // The flag makes a second dispose skip the unregistering. The services are looked up again,
  // since either may be absent by now.
  if (registered_) {
    registered_ = false;
    ZelkTeklSdkWrapper::instance().unregisterListener(this);
    if (auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull())
      service->unregisterListener(this);
    if (auto video = videoService()) video->unregisterListener(this);
  }
  ZelkMeetingBaseViewModel::dispose();
}

void ZelkGalleryPageViewModel::upDateInCallMembers() {
  if (isDisposed()) return;
  refreshLimiter_->runTask();
}

// The arguments go unused: the update reads the whole list afresh from the conference.
void ZelkGalleryPageViewModel::onConferenceMemberChanged(Conference&, const MemberPtr&,
                                                         std::optional<DeviceState>,
                                                         std::optional<std::string>,
                                                         std::optional<bool>,
                                                         std::optional<MemberNetworkStatus>) {
  upDateInCallMembers();
}

void ZelkGalleryPageViewModel::onJoinedMemberChanged() { upDateInCallMembers(); }

void ZelkGalleryPageViewModel::videoRenderOrderChanged() { upDateInCallMembers(); }

void ZelkGalleryPageViewModel::teklSdkCreateComplete() {
  // No method here sets this back, so the smaller pages stay. Five members on one page become
  // pages of 4 and 1.
  ninePerPage = false;
  upDateInCallMembers();
}

QCoro::Task<void> ZelkGalleryPageViewModel::_upDateInCallMembers() {
  // Checked again because a run the limiter held back can start after dispose.
  if (isDisposed()) co_return;
  std::vector<MemberPtr> list;
  if (auto conference = currentConference()) {
    list = conference->joinedMembers;
    for (auto& waiting : conference->waitingMembers()) list.push_back(std::move(waiting));
  }
  memberListState = std::make_shared<const MemberListState>(std::move(list));
  // Read back from the new state, since the local list has been moved from.
  members = memberListState->members;
  // Cleared first so that members who left do not linger in the map.
  membersByUid.clear();
  for (const auto& m : members) membersByUid[m->uid] = m;

  const int pageSize = ninePerPage ? 9 : 4;
  // The short case also covers an empty list, which gives one empty page where splitList would
  // give none.
  if (static_cast<int>(members.size()) < pageSize)
    pages = {members};
  else
    pages = splitList(pageSize, members);
  // With two or more pages the selection is left alone even when it is past the end. With page 2
  // selected and 12 members left in pages of 9 and 3, selectedPage stays 2 while the indicator
  // shows 1.
  if (pages.size() < 2) selectedPage = 0;
  pageState = PageState{currentSelectPage(), pages.empty() ? 1 : static_cast<int64_t>(pages.size())};
  notifyListeners();
  co_return;
}

int64_t ZelkGalleryPageViewModel::currentSelectPage() const {
  const auto count = static_cast<int64_t>(pages.size());
  if (selectedPage < count || count == 0) return selectedPage;
  return count - 1;
}

void ZelkGalleryPageViewModel::changeSelectIndex(int64_t index) {
  // The page's members go to the video service before the listeners hear of the new selection.
  requestPageMember(index);
  selectedPage = index;
  pageState = PageState{index, static_cast<int64_t>(pages.size())};
  notifyListeners();
}

void ZelkGalleryPageViewModel::requestPageMember(int64_t index) {
  if (pages.empty()) return;
  // A page the view still shows after the list shrank is the last one.
  const auto last = static_cast<int64_t>(pages.size()) - 1;
  requestLayout(pages[static_cast<size_t>(std::clamp<int64_t>(index, 0, last))]);
}

void ZelkGalleryPageViewModel::requestLayout(const std::vector<MemberPtr>& list) {
  if (!currentConference()) return;
  if (auto video = videoService()) video->updateVisibleMembers(list);
}

std::vector<std::vector<MemberPtr>> ZelkGalleryPageViewModel::splitList(
    int pageSize, const std::vector<MemberPtr>& list) {
  // A size of one or less means no splitting; zero would also keep the loop below from advancing.
  if (pageSize <= 1) return {list};
  std::vector<std::vector<MemberPtr>> out;
  for (size_t start = 0; start < list.size(); start += static_cast<size_t>(pageSize)) {
    // The last page takes what is left: ten members by nine give the ranges 0 to 9 and 9 to 10.
    const size_t end = std::min(list.size(), start + static_cast<size_t>(pageSize));
    out.emplace_back(list.begin() + static_cast<std::ptrdiff_t>(start),
                     list.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return out;
}

int ZelkGalleryPageViewModel::getSpanCount() const {
  // With several pages the span is that of a full page, so a last page holding one member keeps
  // the same grid.
  if (pages.size() > 1) return ninePerPage ? 3 : 2;
  if (pages.empty()) return -1;
  // A single page follows its own count: one member gives 1, up to four give 2, more give 3. An
  // empty page also gives 2.
  const size_t count = pages.front().size();
  if (count == 1) return 1;
  return count > 4 ? 3 : 2;
}

int ZelkGalleryPageViewModel::getGridViewItemCount() const {
  const int span = getSpanCount();
  return span * span;
}

void ZelkGalleryPageViewModel::initItemWidthInfo(GallerySize available) {
  // The order matters: the container is computed from the cell size, columns, rows and cellRefer
  // set by this call.
  cellSize = _expectedCellSize(available);
  containerSize = _adaptivedContainerSize();
}

GallerySize ZelkGalleryPageViewModel::_expectedCellSize(GallerySize available) {
  // Shaped by all the gallery's members, whatever a page holds.
  std::tie(columns, rows) = gridShape(memberListState->members.size());
  double height = (available.height - rows * kTileGap) / rows;
  double width = (available.width - columns * kTileGap) / columns;
  // The side that runs out first fixes the 16:9 tile. Four members in 1000 x 600 leave 498 x 298 a
  // tile; 298 / 498 is above 0.5625, so the width stays and the height becomes 280.125. Testing
  // the width first keeps the ratio from being taken over zero or a negative number.
  if (width > 0 && height / width > 9.0 / 16.0) {
    cellRefer = ECellRefer::ECellRefer_Width;
    height = width * 9 / 16;
  } else {
    cellRefer = ECellRefer::ECellRefer_Height;
    width = height * 16 / 9;
  }
  // No room at all gives no tile rather than a negative one.
  return GallerySize{std::max(0.0, width), std::max(0.0, height)};
}

GallerySize ZelkGalleryPageViewModel::_adaptivedContainerSize() const {
  double w = cellSize.width;
  double h = cellSize.height;
  // Half a unit of slack per tile goes to the side that was derived from the other. For tiles of
  // 498 x 280.125 in two rows and columns, the grid is 998 wide and 2 x 280.625 + 2 = 563.25 high.
  if (cellRefer == ECellRefer::ECellRefer_Height) w += 0.5;
  if (cellRefer == ECellRefer::ECellRefer_Width) h += 0.5;
  return GallerySize{w * columns + (columns - 1) * kTileGap, h * rows + (rows - 1) * kTileGap};
}
