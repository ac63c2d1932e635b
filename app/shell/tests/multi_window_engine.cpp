// An engine for the end-to-end test of multi-window: the app's own
// MultiWindowManager against the real dev host. The page "/parent" opens
// "/child", places and shows it, and pings it once the child says it is
// ready; the child answers, learns its window id from the host, and the
// parent closes it after the answer. What happened is read over "test/engine".
#include <QCoreApplication>
#include <cstdio>
#include <memory>

#include "app/services/api2_host.h"
#include "app/shell/multi_window_manager.h"
#include "platform/channels/method_channel.h"
#include "platform/engine/default_messenger.h"
#include "platform/engine/engine_start.h"
#include "platform/engine/future.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;

EncodableList events;

void note(const std::string& line) { events.emplace_back(line); }

QCoro::Task<void> runParent() {
  MultiWindowParam param;
  param.routeName = "/child";
  param.title = "Child";
  param.size = SizeParam{240.0, 120.0};
  param.releaseWhenClose = true;
  const WindowControllerImpl child = co_await MultiWindowManager::createWindowWithParam(param);
  const int64_t id = child.windowId();
  note("created " + std::to_string(id));
  // The child may be quicker than the parent's own placing and showing: its
  // calls are taken once the window is shown.
  engine::Completer<void> shown;
  MultiWindowManager::setMethodHandler(
      id,
      [id, child, shown](std::string method, EncodableValue args) -> QCoro::Task<EncodableValue> {
        co_await shown.future();
        note("from child: " + method + " " + hostValueText(args));
        if (method == "window_ready") {
          EncodableValue ping = EncodableMap{{"n", 1}};
          EncodableValue pong = co_await MultiWindowManager::invokeSubWindowMethod(
              id, std::string("ping"), std::move(ping));
          note("child answered: " + hostValueText(pong));
          co_await child.close();
          note("closed");
        }
        co_return EncodableValue("welcome");
      });
  co_await child.setFrame(QRectF(10, 20, 240, 120));
  co_await child.show();
  note("shown");
  shown.complete();
}

QCoro::Task<void> runChild() {
  MultiWindowManager::setMethodHandler(
      -1, [](std::string method, EncodableValue args) -> QCoro::Task<EncodableValue> {
        note("from parent: " + method + " " + hostValueText(args));
        co_return EncodableMap{{"pong", args}};
      });
  // As the desktop channel manager sends window requests: no message type.
  Front2NAMessage request{std::nullopt, "get_window_id", std::nullopt};
  Api2Host hostApi;
  EncodableValue id = co_await hostApi.toHostMessage(std::move(request));
  note("my id " + hostValueText(id));
  EncodableValue ready = EncodableMap{{"id", id}};
  EncodableValue answer =
      co_await MultiWindowManager::invokeParentWindowMethod(std::string("window_ready"), ready);
  note("parent answered: " + hostValueText(answer));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  engine::EngineStart start = engine::startEngine(app.arguments(), "multi-window engine");
  if (!start.connection) return start.failureExitCode;
  const engine::EntryArguments& args = start.args;
  engine::HostConnection* connection = start.connection.get();
  engine::setDefaultMessenger(&connection->messenger());
  engine::setUncaughtErrorHandler([](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      note(std::string("failed: ") + ex.what());
    }
  });

  channels::MethodChannel control(&connection->messenger(), "test/engine");
  control.setMethodCallHandler(
      [](const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result) {
        if (call.method == "events")
          result->success(events);
        else
          result->notImplemented();
      });

  const std::string page = args.page.value_or("");
  if (page == "/parent") engine::detach(runParent());
  if (page == "/child") engine::detach(runChild());
  return app.exec();
}
