/*
 * Gives the model tests a fixture that installs its own user directory and log sink before each
 * test and takes them out after it, with helpers that read fixture files and add directory
 * entries. The file readers are public and static so that plain tests can call them without the
 * fixture.
 */
#pragma once
// Shared set-up of the meeting model tests: a current user, a virtual clock
// and the captured log lines.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/data/model_json.h"
#include "app/meeting/model/report/meeting_log.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/testing/virtual_scheduler.h"

struct LoggedLine {
  char level;
  std::string tag;
  std::string text;
};

class MeetingModelTest : public ::testing::Test {
 protected:
  static constexpr int64_t kSelf = 1001;

  void SetUp() override {
    User me;
    me.imid = kSelf;
    me.displayName = "Me";
    me.account = "me@corp";
    me.isAnonymous = false;
    me.corpId = 1;
    me.personType = 1;
    directory.current_ = me;
    MeetingUserDirectory::setCurrent(&directory);
    // The sink writes into this object, so TearDown has to remove it before the fixture is
    // destroyed.
    MeetingLog::setSink([this](char level, const std::string& tag, const std::string& text) {
      lines.push_back({level, tag, text});
    });
  }
  void TearDown() override {
    MeetingUserDirectory::setCurrent(nullptr);
    MeetingLog::setSink(nullptr);
  }

 public:
  static std::string fixture(const std::string& name) {
    // Read in binary so that comparisons see the file's exact bytes. A missing file fails the test
    // without stopping it, and the caller gets an empty string.
    std::ifstream in(std::string(VELACORD_TEST_DATA) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static Json jsonFixture(const std::string& name) { return Json::parse(fixture(name)); }

  // Directory entries for the member look-ups.
  void addUser(int64_t uid, const std::string& displayName) {
    User u;
    u.imid = uid;
    u.displayName = displayName;
    directory.users_[uid] = u;
  }
  void addContact(const std::string& phone, std::optional<std::string> name) {
    PhoneContact c;
    c.phone = phone;
    c.name = std::move(name);
    directory.contacts_[phone] = c;
  }

 protected:
  InMemoryUserDirectory directory;
  engine::testing::VirtualScheduler clock;
  // Declared after the clock it refers to, so it is destroyed first.
  engine::ScopedScheduler useClock{clock};
  std::vector<LoggedLine> lines;
};
