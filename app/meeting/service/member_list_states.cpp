/*
 * Supplies the member sort orders and steps a member search through idle, loading and done. The
 * section orders compare one key after another and end at the uid. The search methods form a
 * guarded sequence: setInitState opens a search, setLoadingState must come before setData, and
 * refreshData needs a finished search. A call that does not fit the current state returns without
 * changing it or notifying.
 */
#include "app/meeting/service/member_list_states.h"

#include <algorithm>

namespace {

// -1 a before b, 1 after, 0 undecided. A known time sorts before an unknown one.
int compareJoin(const ConferenceMember& a, const ConferenceMember& b) {
  if (a.joinTimestamp && b.joinTimestamp) {
    if (*a.joinTimestamp != *b.joinTimestamp) return *a.joinTimestamp < *b.joinTimestamp ? -1 : 1;
    return 0;
  }
  if (a.joinTimestamp.has_value() != b.joinTimestamp.has_value()) return a.joinTimestamp ? -1 : 1;
  return 0;
}

}  // namespace

bool inCallMemberLess(const MemberPtr& a, const MemberPtr& b) {
  if (a->memberOrder() != b->memberOrder()) return a->memberOrder() < b->memberOrder();
  // compareJoin gives 0 when the times decide nothing, which the condition reads as false, so the
  // uid decides.
  if (const int join = compareJoin(*a, *b)) return join < 0;
  return a->uid < b->uid;
}

bool notInCallMemberLess(const MemberPtr& a, const MemberPtr& b) {
  if (a->memberOrder() != b->memberOrder()) return a->memberOrder() < b->memberOrder();
  return a->uid < b->uid;
}

bool videoMemberLess(const MemberPtr& a, const MemberPtr& b) {
  if (a->videoIndex() != b->videoIndex()) return a->videoIndex() < b->videoIndex();
  if (const int join = compareJoin(*a, *b)) return join < 0;
  return a->uid < b->uid;
}

void SearchMemberState::setInitState() {
  isSearching = true;
  // Back at idle, setData refuses answers until setLoadingState runs again.
  searchState = SearchState::idle;
  searchResult.reset();
  changed();
}

void SearchMemberState::cancelSearch() {
  isSearching = false;
  searchState = SearchState::idle;
  searchResult.reset();
  changed();
}

void SearchMemberState::setLoadingState() {
  if (!isSearching) return;
  searchState = SearchState::loading;
  changed();
}

void SearchMemberState::setData(std::optional<std::vector<SearchMemberEntity>> list) {
  if (!isSearching || searchState != SearchState::loading) return;
  searchState = SearchState::done;
  searchResult = SearchMemberListState{list ? std::move(*list) : std::vector<SearchMemberEntity>{}};
  changed();
}

void SearchMemberState::refreshData(std::vector<SearchMemberEntity> list) {
  if (!isSearching || searchState != SearchState::done) return;
  searchResult = SearchMemberListState{std::move(list)};
  changed();
}

MemberListState::MemberListState(std::vector<MemberPtr> list) : members(std::move(list)) {
  // Stable, so members with equal video indexes keep the order of the incoming list.
  std::stable_sort(members.begin(), members.end(), _compareMember);
}

bool MemberListState::_compareMember(const MemberPtr& a, const MemberPtr& b) {
  return a->videoIndex() < b->videoIndex();
}
