// Member panel costs: ordering the sections and the video strip of a big
// meeting with mixed join times, ranking a search and matching dialled
// numbers.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "app/meeting/flows/search_service.h"
#include "app/meeting/service/member_list_states.h"

namespace {

// Ids are distinct and scattered. Every fifth member is waiting, and just the odd ones have a join
// time, so the comparisons meet absent values. The party sequence repeats after 9 members, which
// gives ties. i * 104729 fits an int up to about 20000 members.
std::vector<MemberPtr> members(int n) {
  std::vector<MemberPtr> out;
  for (int i = 0; i < n; ++i) {
    auto m = ConferenceMember::create(20000 + (i * 7919) % n, std::nullopt, "M");
    m->setStatus(i % 5 == 0 ? ConfMemberStatus::waiting : ConfMemberStatus::inCall);
    if (i % 2) m->joinTimestamp = (i * 104729) % 100000;
    m->partySequence = i % 9;
    out.push_back(m);
  }
  return out;
}

void BM_SortSections(benchmark::State& state) {
  const auto base = members(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Each sort gets its own copy of the unsorted base, or later passes would sort sorted lists.
    // Both copies are part of the time, and an item counted below stands for one member sorted
    // twice.
    auto inCall = base;
    std::sort(inCall.begin(), inCall.end(), inCallMemberLess);
    auto video = base;
    std::sort(video.begin(), video.end(), videoMemberLess);
    benchmark::DoNotOptimize(inCall.data());
    benchmark::DoNotOptimize(video.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortSections)->Arg(20)->Arg(500)->Arg(3000);

void BM_RankSearch(benchmark::State& state) {
  SearchService::ResultMap map;
  for (int i = 0; i < state.range(0); ++i) {
    SearchMemberEntity e;
    e.imid = i;
    // Multiples of 3 and of 7 give all four combinations: 0 has both flags, 3 is latest only, 7 is
    // in call only, and 1 has neither.
    e.isLatest = i % 3 == 0;
    e.isInCall = i % 7 == 0;
    map["user_" + std::to_string(i)] = e;
  }
  for (auto _ : state) benchmark::DoNotOptimize(SearchService::ranked(map));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RankSearch)->Arg(50)->Arg(500);

void BM_SamePhoneNumber(benchmark::State& state) {
  const std::optional<std::string> dialled = "138 0013 8000";
  // Holds the dialled digits with quotes and a +86 prefix around them, so a plain string
  // comparison would not match the two.
  const std::optional<std::string> candidate = "\"+86 138 0013 8000\"";
  for (auto _ : state)
    benchmark::DoNotOptimize(SearchService::_isTheSamePhoneNum(dialled, candidate));
}
BENCHMARK(BM_SamePhoneNumber);

}  // namespace
