#include "platform/navigator/framework_errors.h"

#include <cstdio>

namespace nav {
namespace {

FrameworkErrorHandler& handlerSlot() {
  static FrameworkErrorHandler h;
  return h;
}
ErrorViewBuilder& builderSlot() {
  static ErrorViewBuilder b;
  return b;
}
ThreadErrorListener& listenerSlot() {
  static ThreadErrorListener l;
  return l;
}

void toConsole(const char* where, std::exception_ptr error) {
  std::fprintf(stderr, "%s: %s\n", where, errorText(error).toUtf8().constData());
}

}  // namespace

QString errorText(std::exception_ptr error) {
  if (!error) return QStringLiteral("null");
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

FrameworkErrorHandler frameworkErrorHandler() { return handlerSlot(); }
FrameworkErrorHandler setFrameworkErrorHandler(FrameworkErrorHandler handler) {
  return std::exchange(handlerSlot(), std::move(handler));
}
ErrorViewBuilder errorViewBuilder() { return builderSlot(); }
ErrorViewBuilder setErrorViewBuilder(ErrorViewBuilder builder) {
  return std::exchange(builderSlot(), std::move(builder));
}
ThreadErrorListener setThreadErrorListener(ThreadErrorListener listener) {
  return std::exchange(listenerSlot(), std::move(listener));
}

void reportFrameworkError(const FrameworkErrorDetails& details) noexcept {
  try {
    if (handlerSlot()) return handlerSlot()(details);
  } catch (...) {
    // A failing handler must not take the toolkit down; the console is left.
  }
  toConsole("toolkit error", details.error);
}

QWidget* buildErrorView(const FrameworkErrorDetails& details) {
  return builderSlot() ? builderSlot()(details) : nullptr;
}

void reportThreadError(std::exception_ptr error, const QString& stack) noexcept {
  try {
    if (listenerSlot()) return listenerSlot()(error, stack);
  } catch (...) {
  }
  toConsole("uncaught error on the main thread", error);
}

}  // namespace nav
