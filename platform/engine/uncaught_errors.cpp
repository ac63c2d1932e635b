/*
 * Hands errors nobody awaits to one replaceable handler, and prints them to stderr when none is
 * set or the handler itself throws.
 */
#include "platform/engine/uncaught_errors.h"

#include <cstdio>

namespace engine {
namespace {

void printToConsole(std::exception_ptr error) {
  std::fprintf(stderr, "uncaught error: %s\n", describeError(error).c_str());
}

// A local static is built on first use, so the handler can be set even during static
// initialisation.
UncaughtErrorHandler& handler() {
  static UncaughtErrorHandler h;
  return h;
}

}  // namespace

std::string describeError(std::exception_ptr error) {
  try {
    // Rethrowing is how the type behind the pointer is found; the pointer must not be null.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler h) {
  return std::exchange(handler(), std::move(h));
}

void reportUncaught(std::exception_ptr error) noexcept {
  try {
    if (handler()) {
      handler()(error);
      return;
    }
  } catch (...) {
    // The handler itself failed; the console is the last resort.
  }
  printToConsole(error);
}

}  // namespace engine
