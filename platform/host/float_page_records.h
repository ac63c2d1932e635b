#pragma once
// The float pages the engines ask the dev host to show ("show_global_float_page"
// with the page's name, its parameter map, its screen rectangle and window
// level) and close ("close_global_float_page"): noted in the host's log and
// kept, bounded, so that a test or a developer can see which page an engine
// opened where, and which page each engine has open now. The pages themselves
// open no window here.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/engine_id.h"

namespace devhost {

class HostApiService;

class FloatPageRecords {
 public:
  // The requests kept; older ones are dropped.
  static constexpr size_t kMaxKept = 256;
  // A request longer than this is noted as too long, not kept.
  static constexpr size_t kMaxParamsBytes = 16384;

  struct Rect {
    double left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
  };
  struct Shown {
    EngineId engine = 0;
    std::string page;
    // The page's parameter map as JSON text ("null" when it had none).
    std::string param;
    Rect rect;
    // "mac_windowLevel"; none when absent or not an integer.
    std::optional<long long> windowLevel;
  };

  // Takes both requests over from whoever held them before, and gives them
  // up again when destroyed.
  explicit FloatPageRecords(HostApiService& api);
  // Keeps only what it is told (the float-page service answers the requests).
  FloatPageRecords() = default;
  ~FloatPageRecords();
  FloatPageRecords(const FloatPageRecords&) = delete;
  FloatPageRecords& operator=(const FloatPageRecords&) = delete;

  // Oldest first.
  const std::vector<Shown>& shown() const { return shown_; }
  // The page the engine showed last and has not closed; none when none.
  std::optional<std::string> openPage(EngineId engine) const;

  // Reads a show request's parameters (JSON text); none, when it is no JSON
  // object with a text "page". Missing rectangle values count as 0.
  static std::optional<Shown> parseShow(EngineId engine, const std::string& params);

  // Notes a show request: the record kept, or the error to answer (too long
  // is noted, answered with success and not kept: nothing is returned then).
  struct Noted {
    std::optional<Shown> shown;
    std::optional<std::string> error;
  };
  Noted noteShow(EngineId engine, const std::string& params);
  void noteClose(EngineId engine);

 private:
  HostApiService* api_ = nullptr;
  std::vector<Shown> shown_;
  std::map<EngineId, std::string> open_;
};

}  // namespace devhost
