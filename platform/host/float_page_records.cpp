/*
 * Turns show and close requests into two views: a bounded history of shows, and a map from each
 * engine to the page it has open. noteShow logs the request, reads it through parseShow and
 * updates both; noteClose changes the map alone, so the history still lists pages since closed.
 * Built with an api, the object answers the events itself; built without one, it relies on its
 * owner to call the note methods.
 */
#include "platform/host/float_page_records.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/host/host_api_service.h"

namespace devhost {

namespace {

using Json = nlohmann::ordered_json;

// A key that is absent or holds no number reads as 0, so one bad value does not cost the rest of
// the rectangle.
double numberAt(const Json& map, const char* key) {
  auto it = map.find(key);
  return it != map.end() && it->is_number() ? it->get<double>() : 0;
}

}  // namespace

std::optional<FloatPageRecords::Shown> FloatPageRecords::parseShow(EngineId engine,
                                                                   const std::string& params) {
  // With exceptions off, unreadable or empty text gives a discarded value, which is no object and
  // leaves through the next check.
  const Json map = Json::parse(params, nullptr, /*allow_exceptions=*/false);
  if (!map.is_object()) return std::nullopt;
  auto page = map.find("page");
  if (page == map.end() || !page->is_string()) return std::nullopt;
  Shown shown;
  shown.engine = engine;
  shown.page = page->get<std::string>();
  auto param = map.find("param");
  shown.param = param == map.end() ? "null" : param->dump();
  if (auto rect = map.find("rect"); rect != map.end() && rect->is_object()) {
    shown.rect = {numberAt(*rect, "left"), numberAt(*rect, "top"), numberAt(*rect, "width"),
                  numberAt(*rect, "height")};
  }
  // 3 is kept, but 3.0 parses as a floating-point number and leaves the level unset.
  if (auto level = map.find("mac_windowLevel"); level != map.end() && level->is_number_integer())
    shown.windowLevel = level->get<long long>();
  return shown;
}

FloatPageRecords::Noted FloatPageRecords::noteShow(EngineId engine, const std::string& params) {
  // Tested before logging, so the long text stays out of the log; exactly 16384 bytes still
  // passes. The open page is left as it was.
  if (params.size() > kMaxParamsBytes) {
    std::fprintf(stderr,
                 "velacord-host: engine %lld show_global_float_page too long (%zu bytes)\n",
                 static_cast<long long>(engine), params.size());
    return {};
  }
  std::fprintf(stderr, "velacord-host: engine %lld show_global_float_page %s\n",
               static_cast<long long>(engine), params.c_str());
  auto shown = parseShow(engine, params);
  if (!shown) return {std::nullopt, "show_global_float_page needs a text \"page\""};
  // A second show from the same engine replaces its entry here, while the history keeps both.
  open_[engine] = shown->page;
  // Dropping the oldest before adding holds the size at 256 at most.
  if (shown_.size() == kMaxKept) shown_.erase(shown_.begin());
  shown_.push_back(*shown);
  return {std::move(shown), std::nullopt};
}

void FloatPageRecords::noteClose(EngineId engine) {
  std::fprintf(stderr, "velacord-host: engine %lld close_global_float_page\n",
               static_cast<long long>(engine));
  open_.erase(engine);
}

FloatPageRecords::FloatPageRecords(HostApiService& api) : api_(&api) {
  api_->setEventHandler("show_global_float_page", [this](EngineId engine, const Front2NAMessage& m,
                                                         HostApiService::Completion done) {
    const Noted noted = noteShow(engine, m.params.value_or(""));
    if (noted.error) {
      done({}, HostApiError{"bad_args", *noted.error});
      return;
    }
    done({}, std::nullopt);
  });
  api_->setEventHandler("close_global_float_page", [this](EngineId engine, const Front2NAMessage&,
                                                          HostApiService::Completion done) {
    noteClose(engine);
    done({}, std::nullopt);
  });
}

FloatPageRecords::~FloatPageRecords() {
  if (!api_) return;
  api_->setEventHandler("show_global_float_page", {});
  api_->setEventHandler("close_global_float_page", {});
}

std::optional<std::string> FloatPageRecords::openPage(EngineId engine) const {
  auto it = open_.find(engine);
  if (it == open_.end()) return std::nullopt;
  return it->second;
}

}  // namespace devhost
