#pragma once
// The state behind the gallery display mode: the members to show in video
// order, split into pages of nine (four once the media engine runs), the
// selected page, the tile and grid size for the space the window gives, and
// the names of the members speaking now. The page view reads it; the video
// service learns from it which members are on screen.
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_listener.h"
#include "app/meeting/service/member_list_states.h"
#include "app/meeting/service/zelk_conference_service_delegate.h"
#include "app/meeting/service/zelk_meeting_base_view_model.h"
#include "app/meeting/service/zelk_meeting_video_service.h"

class RefreshLimiter;

// The page indicator of the arrows.
struct PageState {
  int64_t currentPage = 0;
  int64_t totalPageCount = 1;
  std::string toString() const;
  bool operator==(const PageState&) const = default;
};

enum class ECellRefer { ECellRefer_Unknown, ECellRefer_Width, ECellRefer_Height };

struct GallerySize {
  double width = 0;
  double height = 0;
  bool operator==(const GallerySize&) const = default;
};

class ZelkGalleryPageViewModel : public ZelkMeetingBaseViewModel,
                                 public ZelkConferenceServiceDelegate,
                                 public ZelkMeetingVideoServiceDelegate,
                                 public ZelkTeklSdkListener,
                                 public std::enable_shared_from_this<ZelkGalleryPageViewModel> {
 public:
  static constexpr char kTag[] = "GalleryPageViewModel";
  // The gap between tiles, in both directions.
  static constexpr double kTileGap = 2;

  // Registers with the RTC wrapper, the conference service and the video
  // service (when one is registered), then runs the first member update.
  static std::shared_ptr<ZelkGalleryPageViewModel> create();
  ZelkGalleryPageViewModel();
  ~ZelkGalleryPageViewModel() override;
  void dispose() override;
  std::string runtimeType() const override { return "ZelkGalleryPageViewModel"; }

  bool ninePerPage = true;
  std::shared_ptr<const MemberListState> memberListState =
      std::make_shared<const MemberListState>(std::vector<MemberPtr>{});
  std::string speakingDesc;
  std::vector<std::vector<MemberPtr>> pages;
  std::map<int64_t, MemberPtr> membersByUid;
  std::vector<MemberPtr> members;
  PageState pageState;
  int64_t selectedPage = 0;
  ECellRefer cellRefer = ECellRefer::ECellRefer_Unknown;
  int columns = 0;
  int rows = 0;
  GallerySize cellSize;
  GallerySize containerSize;

  void upDateInCallMembers();
  int64_t currentSelectPage() const;
  void changeSelectIndex(int64_t index);
  void requestPageMember(int64_t index);
  void requestLayout(const std::vector<MemberPtr>& list);
  int getSpanCount() const;
  int getGridViewItemCount() const;
  void initItemWidthInfo(GallerySize available);
  double calculateItemHeight() const { return cellSize.height; }
  double calculateContainerWidth() const { return containerSize.width; }
  double calculateContainerHeight() const { return containerSize.height; }
  static std::vector<std::vector<MemberPtr>> splitList(int pageSize,
                                                       const std::vector<MemberPtr>& list);

  // Listeners: each runs a member update.
  void onConferenceMemberChanged(Conference&, const MemberPtr&, std::optional<DeviceState>,
                                 std::optional<std::string>, std::optional<bool>,
                                 std::optional<MemberNetworkStatus>) override;
  // The joined list filled or changed as a whole (the member list's answer):
  // without it a gallery opened before the media engine's next order change
  // would show the members of the join alone.
  void onJoinedMemberChanged() override;
  void videoRenderOrderChanged() override;
  void teklSdkCreateComplete() override;

  QCoro::Task<void> _upDateInCallMembers();
  GallerySize _expectedCellSize(GallerySize available);
  GallerySize _adaptivedContainerSize() const;

 private:
  std::unique_ptr<RefreshLimiter> refreshLimiter_;
  bool registered_ = false;
};
