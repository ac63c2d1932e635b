/*
 * Fits single-card windows to the sizes their cards report. Two handlers registered with the host
 * API read a checked width and height from a report and pass them to one resizing step, which
 * skips windows on other pages and caps the size at the visible screen. Both complete the report
 * alike, whether or not it led to a resize.
 */
#include "platform/host/card_window_sizes.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/host/host_api_service.h"
#include "platform/host/multi_window_service.h"

namespace devhost {
namespace {

using Json = nlohmann::json;

// The destructor clears these names, so they must match the ones the constructor registers.
constexpr const char* kReports[] = {"dc_size_changed", "dc_height_changed"};

// Missing, malformed or non-object parameters all become an empty object: the parse is told not to
// throw, and lookups then find no size.
Json paramsOf(const Front2NAMessage& message) {
  Json parsed = Json::parse(message.params.value_or(""), nullptr, false);
  return parsed.is_object() ? parsed : Json::object();
}

// A side a window can take: a finite number of one pixel or more.
std::optional<double> side(const Json& map, const char* key) {
  const auto it = map.find(key);
  if (it == map.end() || !it->is_number()) return std::nullopt;
  const double value = it->get<double>();
  if (!std::isfinite(value) || value < 1) return std::nullopt;
  return value;
}

}  // namespace

bool CardWindowSizes::fitsItsCard(const std::string& page) {
  // Without a query, find gives npos and substr keeps the whole page.
  const std::string path = page.substr(0, page.find('?'));
  return path == "DynamicCard" || path == "/MeetingReminderPage";
}

CardWindowSizes::CardWindowSizes(DevHost& host, HostApiService& api, MultiWindowService& windows)
    : host_(host), api_(api), windows_(windows) {
  api_.setEventHandler("dc_size_changed", [this](EngineId engine, const Front2NAMessage& m,
                                                 HostApiService::Completion done) {
    // The default covers only a missing key; a value of another type comes through, hence the
    // is_object checks below.
    const Json size = paramsOf(m).value("dynamic_card_view_size", Json::object());
    const auto width = size.is_object() ? side(size, "width") : std::nullopt;
    const auto height = size.is_object() ? side(size, "height") : std::nullopt;
    if (width && height) fit(engine, *width, *height);
    done({}, std::nullopt);
  });
  api_.setEventHandler("dc_height_changed", [this](EngineId engine, const Front2NAMessage& m,
                                                   HostApiService::Completion done) {
    if (const auto height = side(paramsOf(m), "dynamic_card_view_height")) {
      const HostWindow* window = windows_.window(engine);
      if (window) fit(engine, window->frame.width, *height);
    }
    done({}, std::nullopt);
  });
}

CardWindowSizes::~CardWindowSizes() {
  // The handlers capture this, so they must not outlive it.
  for (const char* report : kReports) api_.setEventHandler(report, nullptr);
}

// Fractions round up: a height of 320.4 becomes 321.
void CardWindowSizes::fit(EngineId engine, double width, double height) {
  const EngineLink* link = host_.engine(engine);
  if (!link || !fitsItsCard(link->info().page)) return;
  const WindowFrame& screen = MultiWindowService::kVisibleScreenFrame;
  // Whole pixels, as the window's view lays its card out in them.
  windows_.resizeHostWindow(engine, std::ceil(std::min(width, screen.width)),
                            std::ceil(std::min(height, screen.height)));
}

}  // namespace devhost
