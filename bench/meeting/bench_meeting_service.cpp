// Meeting service costs: the status-sequence checks of a member notify and
// the reconciliation of a member list of a big meeting with held notifies.
#include <benchmark/benchmark.h>

#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_base_service.h"
#include "app/services/testing/host_api_script.h"
#include "platform/engine/testing/virtual_scheduler.h"

namespace {

// Builds either kind of message: with `notify` the type becomes "N", without it the type keeps its
// default, as for the member list reply below.
BaseResponse signal(const std::string& command, HeadMap heads, std::string body, bool notify) {
  BaseResponse r;
  r.superCommand = "multimedia";
  r.command = command;
  if (notify) r.type = "N";
  r.responseHead = std::move(heads);
  r.commandBody = std::move(body);
  r.code = 200;
  return r;
}

// One conference service on a scripted host, log lines dropped.
struct Service {
  // The order matters. The scheduler is in use before the host, directory and service members are
  // built, and the current directory is set before the service is made. The final run works off
  // what the setup has queued, so it does not fall into the timed loop.
  Service() : use(clock) {
    host.answerMethods("velacord/key_value", [](const channels::MethodCall&) {
      return engine::testing::ScriptedHost::MethodReply::success();
    });
    MeetingLog::setSink([](char, const std::string&, const std::string&) {});
    User me;
    me.imid = 1;
    directory.current_ = me;
    MeetingUserDirectory::setCurrent(&directory);
    service = ZelkMeetingBaseService::make<ZelkConferenceService>();
    clock.runUntilIdle();
  }
  // The sink and the current directory are process-wide, so two of these objects must not overlap.
  // This body runs before the members are destroyed, so the global pointer is cleared while
  // `directory` still exists.
  ~Service() {
    MeetingLog::setSink(nullptr);
    MeetingUserDirectory::setCurrent(nullptr);
  }
  engine::testing::VirtualScheduler clock;
  // Must stay below `clock`, which it refers to: members are built in this order and destroyed in
  // reverse.
  engine::ScopedScheduler use;
  app_testing::HostApiScript host;
  InMemoryUserDirectory directory;
  std::shared_ptr<ZelkConferenceService> service;
};

void BM_MicStatusCheck(benchmark::State& state) {
  Service s;
  // Matches the conference id that the checks below pass in.
  s.service->currentConf->cid = 42;
  auto& interceptor = *s.service->statusSeqInterceptor;
  int64_t seq = 0;
  for (auto _ : state) {
    // Cycles through 1000 to 1499 in the argument where BM_MemberListReconcile passes a member's
    // imid, while `seq` rises on every pass. The value 1000 comes with sequence 1 first and with
    // 501 on its next turn, so a repeated value always brings a higher sequence.
    const int64_t time = 1000 + seq % 500;
    ++seq;
    benchmark::DoNotOptimize(interceptor.micStatusNotifyAvailable(42, time, seq, DeviceState::open));
  }
}
BENCHMARK(BM_MicStatusCheck);

void BM_MemberListReconcile(benchmark::State& state) {
  Service s;
  const int64_t n = state.range(0);
  std::string body = "<members>";
  for (int64_t i = 0; i < n; ++i)
    body += "<member imid=\"" + std::to_string(1000 + i) + "\" status=\"4\"/>";
  body += "</members>";
  const BaseResponse reply =
      signal("get_member", HeadMap{{"cid", "42"}, {"status_seq", "10"}}, body, false);
  for (auto _ : state) {
    state.PauseTiming();
    // A new conference on each pass, so nothing stored on the previous one carries over.
    auto conference = std::make_shared<Conference>();
    conference->cid = 42;
    s.service->currentConf = conference;
    auto& interceptor = *s.service->statusSeqInterceptor;
    // A fifth of the members changed after the list was made.
    for (int64_t i = 0; i < n; i += 5) {
      interceptor.micStatusNotifyAvailable(42, 1000 + i, 12, DeviceState::closeByAdmin);
      interceptor.userInCallStatusOpAvailable(std::make_shared<const MultimediaLeaveNotify>(
          signal("leave_notify",
                 HeadMap{{"cid", "42"}, {"uid", std::to_string(1000 + i)}, {"status_seq", "12"}},
                 "", true)));
    }
    // Made again on each pass from the unchanged reply, and before timing resumes, so reading the
    // body is not counted.
    MultimediaGetMemberResponse list(reply);
    state.ResumeTiming();
    interceptor.processGetMemberResponse(list);
    benchmark::DoNotOptimize(list.members.size());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MemberListReconcile)->Arg(50)->Arg(500);

}  // namespace
