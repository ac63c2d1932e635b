#pragma once
// The avatar of a member in the member panel and the video tiles: the common
// avatar, dimmed while the member is not in the call and with the ringing
// animation while the member is being called.
#include "app/meeting/service/zelk_common_member_head_widget.h"

class ConfMemberHeadWidget : public ZelkCommonMemberHeadWidget {
 public:
  static constexpr const char* kLoading = "images/meeting/basic/conf_member_loading.json";
  static constexpr const char* kLoadingLarge = "images/meeting/basic/conf_member_loading_large.json";
  static constexpr const char* kRoomHead = "images/meeting/memberlist/conf_memberlist_head_room.svg";
  static constexpr const char* kDialHead = "images/meeting/basic/conf_search_dial.svg";
  // Widths above this get the large animation.
  static constexpr double kLargeFrom = 30;

  ConfMemberHeadWidget(MemberPtr member, double width, double height, bool dim = false,
                       bool plainFile = false, QWidget* parent = nullptr);

  // The avatar again after the member's picture or status changed.
  void rebuild();

  bool dim() const { return dim_; }
  // The cover and the animation of the last build; null when they do not show.
  QWidget* cover() const { return cover_; }
  QWidget* animation() const { return animation_; }

  // The 24 by 24 avatars of search results that have no member.
  static QWidget* smartRoom(QWidget* parent = nullptr);
  static QWidget* dial(QWidget* parent = nullptr);

 private:
  void decorate();

  MemberPtr member_;
  bool dim_;
  QWidget* cover_ = nullptr;
  QWidget* animation_ = nullptr;
};
