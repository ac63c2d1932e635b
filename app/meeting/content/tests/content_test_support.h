#pragma once
// What the content view tests share: one application for the process and
// the usage reports the engine sent.
#include <QApplication>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/services/testing/host_api_script.h"

namespace content_testing {

inline QApplication& app() {
  static int argc = 1;
  static char name[] = "content_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down after main ends crashes its input devices.
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

// The "rep_id"s of the usage reports, oldest first.
inline std::vector<std::string> reportIds(const app_testing::HostApiScript& host) {
  std::vector<std::string> out;
  for (const auto& m : host.sentMessages("local_report")) {
    auto params = nlohmann::ordered_json::parse(m.params.value_or("{}"));
    if (params.contains("data")) params = nlohmann::ordered_json::parse(params["data"].get<std::string>());
    out.push_back(params.value("rep_id", ""));
  }
  return out;
}

}  // namespace content_testing
