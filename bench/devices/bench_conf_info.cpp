// The device window's picture of a big meeting: applying the device's full
// information with 500 members, against only copying the same 500 records
// into a fresh list (the least any update must do).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "app/devices/link/all_conf_info_entity.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/services/log_utils.h"
#include "platform/engine/testing/virtual_scheduler.h"

namespace {

using device_link::AllConfInfoEntity;
using device_link::ConferenceMember;

// Builds a synthetic meeting as JSON, turns it into an entity and times the singleton model
// applying it. The copy benchmark loads that model once, outside its timed loop, and then copies
// the member list it produced. Both install a silent log and a virtual scheduler before touching
// the model, which outlives them, so later updates land on state left by earlier ones. Member ids
// are scrambled: with 500 members, i = 0, 1, 2 give 20000, 20419, 20338, without duplicates
// because 7919 and 500 share no factor.
AllConfInfoEntity meeting(int n) {
  nlohmann::ordered_json members = nlohmann::ordered_json::array();
  for (int i = 0; i < n; ++i) {
    members.push_back({{"imid", std::to_string(20000 + (i * 7919) % n)},
                       {"status", i % 7 == 0 ? "1" : "4"},
                       {"employee_name", "Member " + std::to_string(i)},
                       {"plat", "pc"},
                       {"mute", i % 3 == 0 ? 2 : 0},
                       {"video_mute", i % 2},
                       {"admin", i == 17 ? 1 : 0},
                       {"camera_ability", 1}});
  }
  return AllConfInfoEntity::fromJson(
      {{"conf_media", {{"audio_size", 40}, {"mode", "local_gallery_mode"}}},
       {"conf_info", {{"conf_id", "771"}, {"member_set", members}}}});
}

// Swallows log output for its lifetime, so that printing is not timed. It is declared first in
// each benchmark and therefore destroyed last. The destructor sets a null callback; it does not
// bring back an earlier one.
struct Quiet {
  Quiet() {
    LogUtils::setPrintCallback([](LogUtils::Level, const std::string&, const std::string&) {});
  }
  ~Quiet() { LogUtils::setPrintCallback(nullptr); }
};

void BM_UpdateAllConfInfoFromServer(benchmark::State& state) {
  Quiet quiet;
  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use(clock);
  const AllConfInfoEntity entity = meeting(static_cast<int>(state.range(0)));
  auto& model = device_link::CurConfInfoModel::instance();
  for (auto _ : state) {
    model._updateAllConfInfoFromServer(entity);
    benchmark::DoNotOptimize(model.confMembersState.get());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateAllConfInfoFromServer)->Arg(500);

void BM_CopyMembersIntoAFreshList(benchmark::State& state) {
  Quiet quiet;
  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use(clock);
  auto& model = device_link::CurConfInfoModel::instance();
  model._updateAllConfInfoFromServer(meeting(static_cast<int>(state.range(0))));
  const std::vector<ConferenceMember> members = model.confMembersState->members;
  for (auto _ : state) {
    std::vector<ConferenceMember> fresh;
    // A single allocation up front keeps vector growth out of the figure. Freeing the list at the
    // end of the iteration is still timed.
    fresh.reserve(members.size());
    for (const ConferenceMember& m : members) fresh.push_back(m);
    benchmark::DoNotOptimize(fresh.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CopyMembersIntoAFreshList)->Arg(500);

}  // namespace
