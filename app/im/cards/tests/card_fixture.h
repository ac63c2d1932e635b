#pragma once
// Common ground of the card tests: a virtual clock, a scripted host, a fresh
// engine logic and draft box, a known current user and a temp folder.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <sstream>
#include <string>
#include <vector>

#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dc_report.h"
#include "app/im/cards/dc_storage_util.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/services/testing/host_api_script.h"
#include "platform/engine/future.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

class CardTest : public ::testing::Test {
 protected:
  using Value = channels::EncodableValue;
  using json = nlohmann::ordered_json;
  // Far longer than any limit of the engine's own: a host this slow is
  // still waited for.
  static constexpr int64_t kSlowHostMs = 10 * 60 * 1000;

  // The card map of a message whose one card engine, `engine`, the template
  // `templ` builds, shown in a group chat.
  static json oneEngineCardMap(const std::string& key, const std::string& engine,
                               const std::string& templ,
                               std::optional<int> needFlowPrint = std::nullopt) {
    json map{{"msg_unique_key", key},
             {"msg", "<msg><text cfn=\"8\" c=\"card\"><contents/><engines><engine t=\"vcengine\" n=\"" +
                         engine + "\" v=\"1\"/></engines></text></msg>"},
             {"template", templ},
             {"dynamic_content", json::object()}};
    if (needFlowPrint) map["need_flow_print"] = *needFlowPrint;
    map["chat_info"] = {{"chat_id", 5}, {"chat_type", 2}, {"s_basemsgid", 9}};
    return map;
  }

  CardTest() : use(clock) {
    previousHandler = engine::setUncaughtErrorHandler([this](std::exception_ptr e) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& ex) {
        uncaught.push_back(ex.what());
      } catch (...) {
        uncaught.push_back("?");
      }
    });
    DynamicEngineLogic::resetForTesting();
    DCStorageUtil::instance().close();
    DynamicFrameworkReportUtil::instance().reportDisabled = false;
    cardCurrentUser() = [] {
      return CardUser{int64_t{1001}, int64_t{7}, std::string("li.lei@corp.example")};
    };
    const std::string docs = dir.path().toStdString() + "/documents";
    DCStorageUtil::documentsDirectory() = [docs] { return docs; };
  }

  ~CardTest() override {
    clock.runUntilIdle();
    DynamicEngineLogic::resetForTesting();
    DCStorageUtil::instance().close();
    engine::setUncaughtErrorHandler(previousHandler);
  }

  static std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string fixture(const std::string& name) {
    return readFile(std::string(VELACORD_TEST_DATA) + "/" + name);
  }
  // A host card cache ("dc_cache") that keeps what it is given, as the host
  // does, across restarts of the app's side.
  void keepHostCache() {
    host.answerHostEvent("dc_cache", [this](const Front2NAMessage& m) {
      const auto request = json::parse(*m.params);
      const std::string key = request["data"]["k"].get<std::string>();
      if (request["cmd"] == "put") {
        hostCache[key] = request["data"]["v"].get<std::string>();
        return Value(std::string("1"));
      }
      auto found = hostCache.find(key);
      return found == hostCache.end() ? Value() : Value(found->second);
    });
  }
  // The host names `folder` as its card file cache, where the draft box lives.
  void answerCacheFolder(const std::string& folder) {
    host.answerHostEvent("dc_action", [folder](const Front2NAMessage& m) {
      if (json::parse(*m.params)["action"] == "get_file_cache_path")
        return Value(json{{"path", folder}}.dump());
      return Value();
    });
  }
  // Opens the draft box as an element does, once the host has answered.
  void openDraftBox(DynamicCardLogic& logic) {
    auto done = engine::toFuture(DCStorageUtil::instance().init(logic));
    clock.flush();
    ASSERT_TRUE(done.isCompleted());
    done.get();
    ASSERT_TRUE(DCStorageUtil::instance().isOpen());
  }
  // The parameters of the messages the app sent under `event`, in order.
  std::vector<json> sent(const std::string& event) const {
    std::vector<json> out;
    for (const auto& m : host.sentMessages(event))
      out.push_back(m.params ? json::parse(*m.params) : json());
    return out;
  }
  // The "action_data" objects of the "dc_action" messages the app sent.
  std::vector<json> sentActions() const {
    std::vector<json> out;
    for (const auto& m : host.sentMessages("dc_action")) out.push_back(json::parse(*m.params));
    return out;
  }

  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  app_testing::HostApiScript host;
  engine::UncaughtErrorHandler previousHandler;
  std::vector<std::string> uncaught;
  std::map<std::string, std::string> hostCache;
  QTemporaryDir dir;
};
