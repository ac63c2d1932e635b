#include "platform/engine/error_stack.h"

#include <dlfcn.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/type_names.h"

// Declared weak: present only in the address-sanitized build, whose own
// interceptor of the throw this file takes the place of.
extern "C" void __asan_handle_no_return() __attribute__((weak));

namespace {

using Destructor = void (*)(void*);

struct Thrown {
  Destructor destroy;
  std::vector<void*> frames;
};

std::atomic<bool> recording{false};
// A throw inside the recording (memory running out) goes straight through.
thread_local bool insideRecording = false;

// Never destroyed: objects may be thrown and freed while the process exits.
std::mutex& thrownMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::unordered_map<void*, Thrown>& thrownObjects() {
  static auto* objects = new std::unordered_map<void*, Thrown>;
  return *objects;
}

// The return addresses of the stack, from `thrower` (the address the throw
// would return to) outwards: the frames of the throw machinery left out.
[[gnu::noinline]] std::vector<void*> throwingStack(void* thrower) {
  std::vector<void*> frames(64);
  for (;;) {
    const int n = backtrace(frames.data(), static_cast<int>(frames.size()));
    if (n < static_cast<int>(frames.size())) {
      frames.resize(static_cast<size_t>(n));
      break;
    }
    frames.resize(frames.size() * 2);
  }
  const auto first = std::find(frames.begin(), frames.end(), thrower);
  if (first != frames.end()) frames.erase(frames.begin(), first);
  return frames;
}

// Stands in for the thrown object's own destructor: forgets its stack, then
// destroys it.
void destroyThrown(void* object) {
  Destructor destroy = nullptr;
  {
    const std::lock_guard lock(thrownMutex());
    auto it = thrownObjects().find(object);
    if (it != thrownObjects().end()) {
      destroy = it->second.destroy;
      thrownObjects().erase(it);
    }
  }
  if (destroy) destroy(object);
}

// The thrown object that an exception_ptr holds: the pointer it consists of,
// in the C++ runtimes of this platform.
void* thrownObjectOf(const std::exception_ptr& error) {
  static_assert(sizeof(std::exception_ptr) == sizeof(void*),
                "an exception_ptr is the thrown object's address");
  void* object = nullptr;
  std::memcpy(&object, static_cast<const void*>(&error), sizeof object);
  return object;
}

// "Class::member" of a symbol: demangled, with the parameter list and what
// follows it (qualifiers, clone suffixes such as " (.resume)") left out.
std::string memberName(const char* symbol) {
  std::string name = engine::demangledName(symbol);
  static const char* const kQualifiers[] = {" const", " volatile", " &&", " &", " noexcept"};
  for (;;) {
    while (!name.empty() && name.back() == ' ') name.pop_back();
    bool cut = false;
    for (const char* qualifier : kQualifiers) {
      const size_t n = std::strlen(qualifier);
      if (name.size() > n && name.compare(name.size() - n, n, qualifier) == 0) {
        name.resize(name.size() - n);
        cut = true;
        break;
      }
    }
    if (cut) continue;
    if (name.size() > 1 && name.back() == ']') {
      const size_t open = name.rfind(" [");
      if (open == std::string::npos || open == 0) return name;
      name.resize(open);
      continue;
    }
    if (name.size() < 2 || name.back() != ')') return name;
    int depth = 0;
    size_t open = std::string::npos;
    for (size_t i = name.size(); i-- > 0;) {
      if (name[i] == ')') ++depth;
      if (name[i] == '(' && --depth == 0) {
        open = i;
        break;
      }
    }
    if (open == std::string::npos || open == 0) return name;
    const bool suffix = name[open + 1] == '.';
    name.resize(open);
    if (!suffix) {
      while (!name.empty() && name.back() == ' ') name.pop_back();
      return name;
    }
  }
}

// Reads the process's own binaries and their debug information; kept, and
// told of libraries loaded since, for the next stack.
class Symbolizer {
 public:
  Symbolizer() {
    callbacks_.find_elf = dwfl_linux_proc_find_elf;
    callbacks_.find_debuginfo = dwfl_standard_find_debuginfo;
    dwfl_ = dwfl_begin(&callbacks_);
  }

  std::string frame(size_t index, void* address) {
    // A return address: the call it returns from is the byte before.
    const Dwarf_Addr pc = reinterpret_cast<Dwarf_Addr>(address) - 1;
    Dwfl_Module* module = dwfl_ ? dwfl_addrmodule(dwfl_, pc) : nullptr;
    const char* symbol = module ? dwfl_module_addrname(module, pc) : nullptr;
    std::string line = "#" + std::to_string(index);
    line.append(line.size() < 8 ? 8 - line.size() : 1, ' ');
    std::string name = symbol ? memberName(symbol) : "<unknown>";
    // The name is read back up to the blank before the location's parenthesis.
    for (size_t at; (at = name.find(" (")) != std::string::npos;) name.erase(at, 1);
    line += name;
    line += " (" + location(module, pc) + ")";
    return line;
  }

  void refresh() {
    if (!dwfl_) return;
    dwfl_report_begin_add(dwfl_);
    dwfl_linux_proc_report(dwfl_, getpid());
    dwfl_report_end(dwfl_, nullptr, nullptr);
  }

 private:
  static std::string location(Dwfl_Module* module, Dwarf_Addr pc) {
    if (Dwfl_Line* source = module ? dwfl_module_getsrc(module, pc) : nullptr) {
      int line = 0;
      int column = 0;
      if (const char* file = dwfl_lineinfo(source, nullptr, &line, &column, nullptr, nullptr)) {
        return std::string(file) + ":" + std::to_string(line) + ":" + std::to_string(column);
      }
    }
    // Without an address table (clang writes none by default) the unit
    // that holds the address is looked for among all of them.
    Dwarf_Addr bias = 0;
    for (Dwarf_Die* unit = nullptr; module && (unit = dwfl_module_nextcu(module, unit, &bias));) {
      if (dwarf_haspc(unit, pc - bias) != 1) continue;
      Dwarf_Line* source = dwarf_getsrc_die(unit, pc - bias);
      const char* file = source ? dwarf_linesrc(source, nullptr, nullptr) : nullptr;
      int line = 0;
      int column = 0;
      if (!file || dwarf_lineno(source, &line) != 0) break;
      dwarf_linecol(source, &column);
      return std::string(file) + ":" + std::to_string(line) + ":" + std::to_string(column);
    }
    Dwarf_Addr start = 0;
    const char* binary = module ? dwfl_module_info(module, nullptr, &start, nullptr, nullptr,
                                                   nullptr, nullptr, nullptr)
                                : nullptr;
    char offset[32];
    std::snprintf(offset, sizeof offset, "+0x%llx",
                  static_cast<unsigned long long>(binary ? pc - start : pc));
    return std::string(binary ? binary : "") + offset;
  }

  Dwfl_Callbacks callbacks_{};
  Dwfl* dwfl_ = nullptr;
};

}  // namespace

// The thrown type is a std::type_info, passed through untouched.
extern "C" void __cxa_throw(void* object, void* type, Destructor destroy) {
  using Throw = void (*)(void*, void*, Destructor);
  static const auto runtimeThrow = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
  if (!runtimeThrow) std::abort();
  if (recording.load(std::memory_order_relaxed) && !insideRecording) {
    insideRecording = true;
    try {
      std::vector<void*> frames = throwingStack(__builtin_return_address(0));
      {
        const std::lock_guard lock(thrownMutex());
        thrownObjects().insert_or_assign(object, Thrown{destroy, std::move(frames)});
      }
      destroy = destroyThrown;
    } catch (...) {
      // Without memory for its stack the error is thrown without one.
    }
    insideRecording = false;
  }
  // What the sanitizer's interceptor does before the stack unwinds.
  if (__asan_handle_no_return) __asan_handle_no_return();
  runtimeThrow(object, type, destroy);
  __builtin_unreachable();
}

namespace engine {

void recordThrowStacks() { recording.store(true, std::memory_order_relaxed); }

std::optional<std::string> thrownStack(std::exception_ptr error) {
  if (!error) return std::nullopt;
  std::vector<void*> frames;
  {
    const std::lock_guard lock(thrownMutex());
    auto it = thrownObjects().find(thrownObjectOf(error));
    if (it == thrownObjects().end()) return std::nullopt;
    frames = it->second.frames;
  }
  static std::mutex symbolizerMutex;
  static auto* symbolizer = new Symbolizer;
  const std::lock_guard lock(symbolizerMutex);
  symbolizer->refresh();
  std::string text;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (i) text += '\n';
    text += symbolizer->frame(i, frames[i]);
  }
  return text;
}

}  // namespace engine
