#pragma once
// The UI toolkit's error hooks: where errors of building, laying out and
// painting go (the error handler), what is shown in place of a view whose
// build failed (the error-view builder), and where errors that escape an event
// handler of the engine's main thread go (the thread's error listener).
#include <QString>
#include <exception>
#include <functional>

class QWidget;

namespace nav {

// One error the toolkit caught.
struct FrameworkErrorDetails {
  std::exception_ptr error;
  QString stack;    // empty when the error carries none
  QString context;  // what the toolkit was doing
};

using FrameworkErrorHandler = std::function<void(const FrameworkErrorDetails&)>;
using ErrorViewBuilder = std::function<QWidget*(const FrameworkErrorDetails&)>;
using ThreadErrorListener = std::function<void(std::exception_ptr error, const QString& stack)>;

// Each setter returns what was installed before; empty restores the default.
FrameworkErrorHandler frameworkErrorHandler();
FrameworkErrorHandler setFrameworkErrorHandler(FrameworkErrorHandler handler);
ErrorViewBuilder errorViewBuilder();
ErrorViewBuilder setErrorViewBuilder(ErrorViewBuilder builder);
ThreadErrorListener setThreadErrorListener(ThreadErrorListener listener);

// Hands an error to the installed handler (the console when there is none).
void reportFrameworkError(const FrameworkErrorDetails& details) noexcept;
// The view that stands in for one whose build failed; null when no builder is
// installed (the navigator then shows its own). It does not report the error.
QWidget* buildErrorView(const FrameworkErrorDetails& details);
void reportThreadError(std::exception_ptr error, const QString& stack = {}) noexcept;

// The text form of an error ("unknown error" for one that is not a std::exception).
QString errorText(std::exception_ptr error);

}  // namespace nav
