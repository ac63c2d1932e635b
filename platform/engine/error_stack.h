#pragma once
// The stack where an error was thrown. A C++ exception carries no trace of
// its own, so the engine keeps the call stack of every throw beside the
// thrown object while the object lives, and tells it for an error when asked
// (the exception catcher's reports). Keeping starts with recordThrowStacks:
// until then a throw costs nothing more.
#include <exception>
#include <optional>
#include <string>

namespace engine {

// From now on, every throw in this process keeps its call stack.
void recordThrowStacks();

// The stack where `error` was thrown, innermost frame first, one frame a
// line: "#n", blanks, the function's name and, in parentheses, its source
// file, line and column ("#0      Codec::read (/src/app/codec.cpp:12:5)");
// a frame without line information names its binary and offset instead.
// None for an error that was never thrown (std::make_exception_ptr) or that
// was thrown before recording started.
std::optional<std::string> thrownStack(std::exception_ptr error);

}  // namespace engine
