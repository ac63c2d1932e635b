// A stand-in engine for the host's end-to-end tests: it connects like App
// does and, on the host's instructions over "test/engine", makes the calls
// an app makes (sequence numbers, commands, receivers, the shared store),
// answering with what came back.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "app/services/host_api/host_api_codec.h"
#include "platform/channels/method_channel.h"
#include "platform/engine/engine_start.h"
#include "platform/engine/window_frame.h"

namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;

using Result = std::shared_ptr<channels::MethodResult>;

// Sends [argument] on an Api2Host channel and hands the decoded reply on.
void callHost(channels::BinaryMessenger& messenger, const char* channel, EncodableValue argument,
              std::function<void(const EncodableValue& reply)> done) {
  // The argument travels as the only element of a list, the same shape the onTCPResponse handler
  // in main takes apart. The channel is a temporary that ends with this statement, so the reply
  // lambda holds its own copy of done instead of a reference to the parameter.
  channels::BasicMessageChannel(&messenger, channel, host_api::codec())
      .send(EncodableValue(EncodableList{std::move(argument)}),
            [done](const EncodableValue& reply) { done(reply); });
}

// The host's envelope as the test reads it: {"ok": result} or {"error": code}.
EncodableValue envelope(const EncodableValue& reply) {
  // The number of elements decides the case: [] gives {"ok": null}, [5] gives {"ok": 5}, and a
  // longer list such as ["bad_args", "text"] gives {"error": "bad_args"}, dropping whatever
  // follows the code.
  const auto* list = reply.getIf<EncodableList>();
  // A reply that is no list at all, a null one included, becomes an error of its own, so the test
  // always gets a map with exactly one of the two keys.
  if (!list) return EncodableMap{{"error", "channel-error"}};
  if (list->size() > 1) return EncodableMap{{"error", (*list)[0]}};
  return EncodableMap{{"ok", list->empty() ? EncodableValue() : (*list)[0]}};
}

// Flattens a response into plain values the host's test can compare. An unset seq, type or code
// stays visible as null, while an unset command name or body turns into an empty string and so
// looks the same as one that was sent empty.
EncodableValue summary(const BaseResponse& r) {
  EncodableMap heads;
  // Without a response head the map stays empty but is still present under "heads".
  if (r.responseHead)
    for (const auto& [k, v] : *r.responseHead) heads.append(EncodableValue(k), EncodableValue(v));
  // The key joins both command names with a colon: "multimedia" and "event" give
  // "multimedia:event", and two unset names give ":".
  return EncodableMap{{"seq", r.seq ? EncodableValue(*r.seq) : EncodableValue()},
                      {"heads", std::move(heads)},
                      {"key", r.superCommand.value_or("") + ":" + r.command.value_or("")},
                      {"type", r.type ? EncodableValue(*r.type) : EncodableValue()},
                      {"code", r.code ? EncodableValue(*r.code) : EncodableValue()},
                      {"body", r.commandBody.value_or("")}};
}

// Forwards [method, args] on a method channel of the host and answers with
// {"ok": result} or {"error": code}.
void forwardMethod(channels::BinaryMessenger& host, const char* channel, const EncodableValue& a,
                   const Result& result) {
  // The argument must be a list with the method name as a string first and the arguments second.
  // Both are read without a check, so a call without arguments still has to pass a null as its
  // second element.
  const auto& list = a.as<EncodableList>();
  channels::MethodChannel(&host, channel)
      .invokeMethod(list[0].as<std::string>(), list[1],
                    {[result](const EncodableValue& v) {
                       // All three outcomes are answered through success, so a refused or unknown
                       // call reaches the host's test as data and is not mistaken for a failure of
                       // the "test/engine" call that asked for it. The three callbacks share one
                       // result, which is why Result is a shared pointer.
                       result->success(EncodableMap{{"ok", v}});
                     },
                     [result](const channels::MethodError& e) {
                       result->success(EncodableMap{{"error", e.code}});
                     },
                     [result] {
                       result->success(EncodableMap{{"error", "not implemented"}});
                     }});
}

}  // namespace

// Everything the engine records lives in locals of main that the handlers capture by reference.
// That holds because main stays in app.exec() while the handlers are at work, so a handler must
// not be given a reference to anything with a shorter life.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  engine::EngineStart start = engine::startEngine(app.arguments(), "test engine");
  // Without a connection there is nothing to serve; the exit code picked by startEngine tells the
  // parent process why.
  if (!start.connection) return start.failureExitCode;
  // This and the connection below point into start, which stays the owner of both until main ends.
  const engine::EntryArguments& args = start.args;
  engine::HostConnection* connection = start.connection.get();
  channels::BinaryMessenger& host = connection->messenger();

  // Grows in arrival order and is never cleared: each "received" call answers with everything
  // since the engine started.
  EncodableList received;
  channels::BasicMessageChannel onTcp(&host, "dev.front.hostapi.Api2Front.onTCPResponse",
                                      host_api::codec());
  onTcp.setMessageHandler([&](const EncodableValue& message, auto reply) {
    const auto* list = message.getIf<EncodableList>();
    // Anything but a list whose first element is a BaseResponse leaves r null. Such a message is
    // not recorded, yet it is still answered below, so the sender is not left waiting.
    const BaseResponse* r =
        list && !list->empty() ? host_api::unwrap<BaseResponse>((*list)[0]) : nullptr;
    if (r) received.push_back(summary(*r));
    reply(EncodableValue());
  });

  // What the plugin stand-ins call back, and the host's meeting commands, in
  // arrival order; texture frames only counted.
  EncodableList pluginCallbacks;
  // Owns the channels beyond the loop that makes them; their handlers are set on these objects.
  std::vector<std::unique_ptr<channels::MethodChannel>> plugins;
  for (const char* channel : {"front_zkrtc_engine", "front_zkrtc_engine_rezizodivi"}) {
    plugins.push_back(std::make_unique<channels::MethodChannel>(&host, channel));
    // The channel name is captured by value because the loop variable changes with each turn; the
    // rest is captured by reference. The name points to a string literal, so it stays valid after
    // the loop.
    plugins.back()->setMethodCallHandler(
        [&, channel](const channels::MethodCall& c, std::unique_ptr<channels::MethodResult> r) {
          pluginCallbacks.push_back(
              EncodableMap{{"channel", channel}, {"method", c.method}, {"args", c.arguments}});
          r->success();
        });
  }
  channels::BasicMessageChannel meetingCommands(
      &host, "dev.front.hostapi.ZelkMeetingMainFrontApi.toFrontCommand");
  meetingCommands.setMessageHandler([&](const EncodableValue& message, auto reply) {
    // These entries share the list with the plugin calls, to keep one common order, but they have
    // no "method" key.
    pluginCallbacks.push_back(EncodableMap{{"channel", "toFrontCommand"}, {"args", message}});
    reply(EncodableValue());
  });
  int64_t textureFrames = 0;
  // Listens on the messenger itself, so the pixels are counted without being decoded. The empty
  // answer matters to a host that paces frames by their answers: without it a texture's next frame
  // would not be sent.
  host.setMessageHandler("velacord_texture_frame",
                         [&](const uint8_t*, size_t, channels::BinaryReply reply) {
                           ++textureFrames;
                           if (reply) reply(nullptr, 0);
                         });

  // "shown NAME" as a window answers it: a view named "on-third-ask" shows
  // from the third time it is asked for, "held" while the window's picture
  // is held ("hold" and "release" count as a window counts them), no other
  // view ever.
  std::map<std::string, int> shownAsks;
  int holds = 0;
  host.setMessageHandler("velacord/window_input",
                         [&](const uint8_t* message, size_t size, channels::BinaryReply reply) {
                           // The message comes as bytes with a length and need not end in a zero,
                           // so the text is built from both.
                           const std::string text(reinterpret_cast<const char*>(message), size);
                           bool done = false;
                           if (text == "hold") {
                             ++holds;
                             done = true;
                           } else if (text == "release") {
                             // A release without a hold is ignored, which keeps the count from
                             // going below zero. After hold, hold, release one hold is left and
                             // "shown held" still answers '1'.
                             if (holds > 0) --holds;
                             done = true;
                           } else if (text == "shown held") {
                             // Has to be tested before the general "shown " prefix, which would
                             // otherwise count it as a view named "held".
                             done = holds > 0;
                           } else if (text.rfind("shown ", 0) == 0) {
                             // The increment stands before the && so that each ask counts,
                             // whatever the name. A new name starts at 0, so "on-third-ask" gives
                             // 1, 2, then 3 >= 3, and stays shown from there on.
                             done = ++shownAsks[text.substr(6)] >= 3 &&
                                    text.substr(6) == "on-third-ask";
                           }
                           // The answer is a single character, not a number; a text that matches
                           // none of the cases gets '0'.
                           const uint8_t answer = done ? '1' : '0';
                           if (reply) reply(&answer, 1);
                         });

  // The window sizes the host told this engine, oldest first, each with
  // whether the window is transparent when the host said so.
  EncodableList windowSizes;
  host.setMessageHandler(engine::kWindowFrameChannel,
                         [&](const uint8_t* message, size_t size, channels::BinaryReply reply) {
                           // A message that windowSizeFrom cannot read adds no entry but is
                           // answered like the others.
                           if (auto window = engine::windowSizeFrom(message, size)) {
                             EncodableList told{int64_t{window->width}, int64_t{window->height}};
                             // The list has two elements, such as [1280, 800], or three when the
                             // host spoke of transparency, such as [1280, 800, true]. The length
                             // tells "not said" from false.
                             if (window->transparent) told.push_back(*window->transparent);
                             windowSizes.push_back(std::move(told));
                           }
                           if (reply) reply(nullptr, 0);
                         });

  // Gets its handler only when the test asks for "mwServe", so that has to come before calls from
  // other windows are expected to be answered.
  channels::MethodChannel windowCalls(&host, "velacord_multi_window");
  EncodableList windowCallsSeen;

  channels::MethodChannel control(&host, "test/engine");
  control.setMethodCallHandler(
      [&](const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> owned) {
        // The reply lambdas below are stored in std::function, which needs copyable callables. A
        // unique_ptr cannot be captured in those, so ownership moves to a shared pointer first.
        Result result(std::move(owned));
        const EncodableValue& a = call.arguments;
        if (call.method == "whoami") {
          result->success(EncodableMap{{"page", args.page.value_or("")}, {"lang", args.lang}});
        } else if (call.method == "getSeq") {
          Front2NAMessage m{"front_msg_type_normal", "event_get_command_seq", std::nullopt};
          callHost(host, "dev.front.hostapi.Api2Host.toHostMessage", host_api::wrap(m),
                   [result](const EncodableValue& r) { result->success(envelope(r)); });
        } else if (call.method == "event") {
          // The event name, or [event name, parameters text].
          Front2NAMessage m{"front_msg_type_normal", std::nullopt, std::nullopt};
          // A list must hold two strings. A plain string leaves params unset, which differs from
          // sending an empty text.
          if (const auto* list = a.getIf<EncodableList>()) {
            m.event = (*list)[0].as<std::string>();
            m.params = (*list)[1].as<std::string>();
          } else {
            m.event = a.as<std::string>();
          }
          callHost(host, "dev.front.hostapi.Api2Host.toHostMessage", host_api::wrap(m),
                   [result](const EncodableValue& r) { result->success(envelope(r)); });
        } else if (call.method == "register") {
          callHost(host, "dev.front.hostapi.Api2Host.registerReceiver", a,
                   [result](const EncodableValue& r) { result->success(envelope(r)); });
        } else if (call.method == "sendCommand") {
          // "superCommand" and "command" must be in the map; "seq", "body" and "heads" may be left
          // out.
          const auto& m = a.as<EncodableMap>();
          BaseCommand c;
          if (const auto* seq = m.find("seq")) c.seq = seq->longValue();
          c.superCommand = m.find("superCommand")->as<std::string>();
          c.command = m.find("command")->as<std::string>();
          c.version = "9.8";
          c.commandBody = "<q/>";
          if (const auto* body = m.find("body")) c.commandBody = body->as<std::string>();
          // Without "heads" the command head stays unset, while an empty map sends a head with no
          // entries.
          if (const auto* heads = m.find("heads")) {
            HeadMap h;
            for (const auto& [k, v] : heads->as<EncodableMap>())
              h.append(k.as<std::string>(), v.as<std::string>());
            c.commandHead = std::move(h);
          }
          callHost(host, "dev.front.hostapi.Api2Host.sendCommand", host_api::wrap(c),
                   [result](const EncodableValue& r) { result->success(envelope(r)); });
        } else if (call.method == "received") {
          result->success(received);
        } else if (call.method == "kv") {
          forwardMethod(host, "velacord/key_value", a, result);
        } else if (call.method == "plugin") {
          // [channel, method, args] on a plugin channel.
          const auto& list = a.as<EncodableList>();
          // Takes the channel name off the front and repacks the rest as the [method, args] pair
          // that forwardMethod reads.
          forwardMethod(host, list[0].as<std::string>().c_str(),
                        EncodableList{list[1], list[2]}, result);
        } else if (call.method == "pluginCallbacks") {
          result->success(pluginCallbacks);
        } else if (call.method == "windowSizes") {
          result->success(windowSizes);
        } else if (call.method == "textureFrames") {
          result->success(textureFrames);
        } else if (call.method == "mw") {
          forwardMethod(host, "velacord_multi_window", a, result);
        } else if (call.method == "mwServe") {
          // Answers calls from other windows with what they were, and keeps them.
          // With "hang" it keeps them unanswered instead.
          const bool hang = a == EncodableValue("hang");
          // The flag is captured by value, since it is a local of this control call and gone when
          // later calls come in.
          windowCalls.setMethodCallHandler(
              [&, hang](const channels::MethodCall& c, std::unique_ptr<channels::MethodResult> r) {
                EncodableValue seen = EncodableMap{{"method", c.method}, {"args", c.arguments}};
                // Recorded before the choice below, so "mwCalls" also lists the calls that are
                // left hanging.
                windowCallsSeen.push_back(seen);
                if (hang) {
                  // Static, so the unanswered results outlive this handler; otherwise r would be
                  // destroyed on return.
                  static std::vector<std::unique_ptr<channels::MethodResult>> kept;
                  kept.push_back(std::move(r));
                  return;
                }
                r->success(EncodableMap{{"page", args.page.value_or("")}, {"call", seen}});
              });
          result->success();
        } else if (call.method == "mwCalls") {
          result->success(windowCallsSeen);
        } else if (call.method == "hang") {
          // Never answers: the host's pending call must fail when this engine dies.
          static std::vector<Result> kept;
          // The extra copy keeps the result alive after the handler returns, still unanswered.
          kept.push_back(result);
        } else if (call.method == "exit") {
          // _Exit skips destructors, exit handlers and the flushing of streams, which makes the
          // engine vanish as in a crash. Output is therefore flushed by hand first. The "exit"
          // call itself gets no answer.
          std::fflush(nullptr);
          std::_Exit(static_cast<int>(a.longValue()));
        } else {
          result->notImplemented();
        }
      });
  return app.exec();
}
