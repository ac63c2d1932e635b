#pragma once
// The small state records that the member views listen to: the sections of
// the member panel, the member search and the gallery's ordered list. Each is plain data; the view
// model that owns one replaces or updates it and notifies its listeners.
#include <functional>
#include <optional>
#include <vector>

#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/service/search_member_entity.h"

// The section orders. Join times and uids break ties; a member without a
// join time sorts after one with it, so the order stays a strict weak
// ordering whichever members have one.
bool inCallMemberLess(const MemberPtr& a, const MemberPtr& b);
bool notInCallMemberLess(const MemberPtr& a, const MemberPtr& b);
bool videoMemberLess(const MemberPtr& a, const MemberPtr& b);

struct InCallMemberState {
  std::vector<MemberPtr> members;
};
struct NotInCallMemberState {
  std::vector<MemberPtr> members;
};
struct RejectScheduleMemberState {
  std::vector<MemberPtr> members;
};
struct GroupMemberState {
  std::vector<MemberPtr> members;
};

enum class SearchState { idle, loading, done };

struct SearchMemberListState {
  std::vector<SearchMemberEntity> list;
};

class SearchMemberState {
 public:
  explicit SearchMemberState(std::function<void()> notify) : onStateChanged(std::move(notify)) {}

  bool isSearching = false;
  SearchState searchState = SearchState::idle;
  std::optional<SearchMemberListState> searchResult;
  std::function<void()> onStateChanged;

  void setInitState();
  void cancelSearch();
  // Only while searching.
  void setLoadingState();
  // Only while searching and loading; nothing gives an empty result. A late
  // answer of a cancelled or restarted search is dropped here.
  void setData(std::optional<std::vector<SearchMemberEntity>> list);
  // Only while searching and done.
  void refreshData(std::vector<SearchMemberEntity> list);

 private:
  void changed() {
    if (onStateChanged) onStateChanged();
  }
};

// The gallery's members, sorted by video index on creation.
class MemberListState {
 public:
  explicit MemberListState(std::vector<MemberPtr> list);
  std::vector<MemberPtr> members;
  static bool _compareMember(const MemberPtr& a, const MemberPtr& b);
};
