// Meeting signalling costs: reading notifies and replies, the scenario
// world's answers, and a streamed model answer whose one long line arrives in
// many pieces (linear in its length, however it is cut).
#include <benchmark/benchmark.h>

#include "app/meeting/channels/multimedia_notifies.h"
#include "app/meeting/channels/multimedia_responses.h"
#include "app/services/http_client.h"
#include "app/services/stream_http_util.h"
#include "platform/service/scenario_world.h"

namespace {

// Fills in what the notify benchmarks share, type "N" and code 200, and moves the heads and body
// in, so callers can pass temporaries.
BaseResponse notifyWith(const std::string& command, HeadMap heads, std::string body) {
  BaseResponse r;
  r.superCommand = "multimedia";
  r.command = command;
  r.type = "N";
  r.responseHead = std::move(heads);
  r.commandBody = std::move(body);
  r.code = 200;
  return r;
}

// The body is put together once, before the loop, so the time covers just making the record from a
// finished response. The argument sets the number of member elements, which shows how the cost
// grows with the meeting.
void BM_CreateNotifyWithMembers(benchmark::State& state) {
  std::string body = "<conference><inviter imid=\"7\" name=\"Caller\"/><member_set>";
  for (int i = 0; i < state.range(0); ++i)
    body += "<member imid=\"" + std::to_string(1000 + i) + "\" name=\"M\" status=\"1\"/>";
  body += "</member_set></conference>";
  const BaseResponse n = notifyWith(
      "create_notify", HeadMap{{"cid", "42"}, {"type", "0"}, {"media_type", "2"}}, body);
  for (auto _ : state) benchmark::DoNotOptimize(MultimediaCreateNotify(n));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CreateNotifyWithMembers)->Arg(2)->Arg(50)->Arg(500);

void BM_StatusNotify(benchmark::State& state) {
  const BaseResponse n = notifyWith(
      "status_notify",
      HeadMap{{"cid", "42"}, {"from", "7"}, {"status_seq", "9"}, {"ability", "8"}}, "");
  // A new record is made on each pass, so reading the heads is timed together with the check and
  // nothing kept in a record carries over.
  for (auto _ : state) {
    MultimediaStatusNotify record(n);
    benchmark::DoNotOptimize(record.needCheckStatusSeq());
  }
}
BENCHMARK(BM_StatusNotify);

// Sends one line in 64-byte pieces, with the newline only in the last, so the line is not complete
// until then. For length 4096 the line has 20 more bytes, 4116 in all, and arrives as 64 full
// pieces and one of 20. If the bytes per second hold steady across the three lengths, the cost is
// linear.
void BM_StreamedLineInPieces(benchmark::State& state) {
  const size_t length = static_cast<size_t>(state.range(0));
  const size_t piece = 64;
  const std::string line = "data: {\"result\":\"" + std::string(length, 'x') + "\"}\n";
  HttpClient client(1000);
  for (auto _ : state) {
    // New on each pass, so neither buffered text nor events of the previous line are left in it.
    StreamHttpUtil util(client);
    for (size_t at = 0; at < line.size(); at += piece) util.addPiece(line.substr(at, piece));
    benchmark::DoNotOptimize(util.events().size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_StreamedLineInPieces)->Arg(4 << 10)->Arg(64 << 10)->Arg(512 << 10);

void BM_WorldJoinAndLeave(benchmark::State& state) {
  auto world = service::ScenarioWorld::withDefaultScenario();
  size_t packets = 0;
  // Counting the packets gives the world's answers somewhere to go without adding noticeable work
  // of its own.
  world->setPacketSink([&](const service::TcpPacket&) { ++packets; });
  service::TcpCommand join{.seq = 1, .superCommand = "multimedia", .command = "join",
                           .version = "9.8", .heads = {{"cid", "880001"}}};
  // Copied from the join, so the two differ in the command alone and name the same conference.
  service::TcpCommand leave = join;
  leave.command = "leave";
  // One world serves the whole run, so any state these three steps leave behind is what the next
  // pass starts from.
  for (auto _ : state) {
    world->send(join);
    world->send(leave);
    world->run("join 880001 10002");
  }
  benchmark::DoNotOptimize(packets);
}
BENCHMARK(BM_WorldJoinAndLeave);

}  // namespace
