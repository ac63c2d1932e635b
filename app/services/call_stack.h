#pragma once
// The stack of the code that is running, a frame a line, innermost first: a
// C++ exception keeps no trace of where it was thrown, so the code that
// catches a failure reports its own.
#include <string>

// At most `frames` frames (all of them for 0), this function's own left out.
std::string callStack(int frames = 0);
