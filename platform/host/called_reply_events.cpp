/*
 * Completes the launch route of the reject-reply window and stages scenarios for that window and
 * the attendee window. launchRoute() is a pure rewrite of the route text, while playSideWindow()
 * only subscribes to windowShown and does its work later, in timer steps that hold the engine,
 * place its window, optionally tap a view and then release it. The scenarios registered at the end
 * differ just in the page, frame and tapped view they give playSideWindow().
 */
#include "platform/host/called_reply_events.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/host/dev_host.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/multi_window_service.h"
#include "platform/host/window_events.h"
#include "platform/host/window_input.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

constexpr const char* kReplyPage = "ConfCalledReplyWindow";
constexpr const char* kAttendeePage = "ConfMemberList";
// Borderless, where the incoming-call window stood.
constexpr WindowFrame kReplyFrame{1500, 120, 350, 230};
// Long enough for the window to draw what a step changed.
constexpr int kSettleMs = 800;

}  // namespace

CalledReplyEvents::CalledReplyEvents(HostApiService& api) {
  keepEvents(api, {"declined_reply_send_message"}, replies_, kMaxKept, kMaxParamsBytes);
}

std::string CalledReplyEvents::launchRoute(const std::string& page,
                                           const service::ScenarioWorld* world) {
  // Every early return below hands back the page itself, so a route that does not qualify keeps
  // its exact text and parameter order.
  const size_t question = page.find('?');
  if (!world || question == std::string::npos || page.substr(0, question) != kReplyPage)
    return page;
  // The route's other parameters stay as they were written.
  std::string route = std::string(kReplyPage) + "?";
  std::string data;
  bool first = true;
  // Copies the parameters except data, which is taken out and appended again at the end:
  // "?a=1&data=X&b=2" becomes "?a=1&b=2&data=Y". If data occurs twice, the last one counts.
  for (const QString& item : QString::fromStdString(page.substr(question + 1)).split('&')) {
    if (item.startsWith(QStringLiteral("data="))) {
      // Percent-decoding comes first because the base64 characters +, / and = may arrive escaped.
      data = QByteArray::fromBase64(QByteArray::fromPercentEncoding(item.mid(5).toLatin1()))
                 .toStdString();
      continue;
    }
    route += (first ? "" : "&") + item.toStdString();
    first = false;
  }
  // With exceptions off, bad or empty data parses to a discarded value, which fails the
  // is_object() test below.
  auto json = nlohmann::ordered_json::parse(data, nullptr, false);
  // The order matters: the key's presence and integer type are established before get() reads it,
  // and the world must know the uid before its name is asked for. A route that already has a name
  // keeps it.
  if (!json.is_object() || json.contains("inviterName") || !json.contains("inviterUid") ||
      !json["inviterUid"].is_number_integer() || !world->user(json["inviterUid"].get<int64_t>()))
    return page;
  json["inviterName"] = world->nameOf(json["inviterUid"].get<int64_t>());
  const QByteArray encoded = QByteArray::fromStdString(json.dump()).toBase64();
  // The encoding is escaped again, since a bare + or = could be misread in a query.
  return route + (first ? "" : "&") + "data=" + QUrl::toPercentEncoding(QString::fromLatin1(encoded)).toStdString();
}

// The page pointer is kept by the connected handler, so it must outlive this call, as the string
// constants do.
void playSideWindow(ScenarioContext& context, const char* page, WindowFrame placed,
                    std::string tapView) {
  // The handler runs after this function has returned, so it captures these pointers by value and
  // not the context.
  DevHost* host = &context.host;
  WindowEvents* windows = &context.windows;
  MultiWindowService* multiWindows = context.multiWindows;
  // Shared so that the id survives between signals; once it is set, later windows of the same page
  // are ignored.
  auto engineSeen = std::make_shared<EngineId>(0);
  QObject::connect(windows, &WindowEvents::windowShown, windows,
                   [=](qint64 engine, const QString& ready) {
    // A prefix match, because the reported page may carry its query, as in
    // "ConfCalledReplyWindow?data=…".
    if (*engineSeen || !ready.startsWith(QString::fromLatin1(page))) return;
    *engineSeen = engine;
    auto input = std::make_shared<WindowInput>(*host);
    // Held before the window is moved or tapped, so that the picture waits for the final state.
    input->send(engine, "hold");
    if (multiWindows && multiWindows->window(engine))
      multiWindows->placeHostWindow(engine, placed, true);
    // The lambdas share ownership of input, which keeps it alive until the last timer has run.
    auto release = [input, engine, windows] {
      QTimer::singleShot(kSettleMs, windows, [input, engine] { input->send(engine, "release"); });
    };
    if (tapView.empty()) {
      release();
      return;
    }
    QTimer::singleShot(kSettleMs, windows, [input, engine, release, tapView] {
      input->tap(engine, tapView, [release, tapView](bool tapped) {
        if (!tapped) std::fprintf(stderr, "velacord-host: no %s to tap\n", tapView.c_str());
        // Released even when the tap found no view, otherwise the engine would stay held. With a
        // tap the release comes two settle times plus the tap after the window shows, without one
        // a single settle time.
        release();
      });
    });
  });
}

void addCalledReplyScenarios(HostScenarios& scenarios) {
  scenarios.add({"called-reply",
                 "reject-reply window (--page ConfCalledReplyWindow?data=…): the quick replies "
                 "at the window's 350 x 230",
                 [](ScenarioContext& c) {
                   playSideWindow(c, kReplyPage, kReplyFrame);
                 },
                 {{"ZelkReplyItem.0"}, "the quick replies"}});
  scenarios.add({"called-reply-sent",
                 "reject-reply window (--page ConfCalledReplyWindow?data=…): the first quick "
                 "reply sent, the confirmation counting down",
                 [](ScenarioContext& c) {
                   playSideWindow(c, kReplyPage, kReplyFrame, "ZelkReplyItem.0");
                 },
                 {{"ConfRejectToastClose"}, "the sent reply's confirmation"}});
  scenarios.add({"member-list-window",
                 "meeting-room attendee window (--page ConfMemberList?data=…): at its 352 x 194, "
                 "100 above the screen's centre",
                 [](ScenarioContext& c) {
                   // The frame's centre is 784 + 176 = 960 across and 343 + 97 = 440 down, which
                   // is 100 above the centre of a 1920 by 1080 screen.
                   playSideWindow(c, kAttendeePage, WindowFrame{784, 343, 352, 194});
                 },
                 {{"ConfMemberListTitle", "ConfMemberItem"}, "the attendee window with its members"}});
}

}  // namespace devhost
