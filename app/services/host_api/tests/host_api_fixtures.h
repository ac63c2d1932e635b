/*
 * Supplies the expected side of the codec tests: builders that return fresh records, and a reader
 * for the byte files they must match. A value changed in a builder fails those tests until its
 * file agrees.
 */
#pragma once
// The records of the byte fixtures beside this file, and reading those
// fixtures: both ends of the host-API channels are tested against them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/services/host_api/host_api_records.h"

// Where the fixtures are, for tests elsewhere in the tree.
#ifndef HOST_API_FIXTURE_DIR
#define HOST_API_FIXTURE_DIR VELACORD_TEST_DATA
#endif

namespace host_api::testing {

// A file that cannot be opened is reported but does not stop the test; the result is then empty.
inline std::vector<uint8_t> readFixture(const std::string& name) {
  std::ifstream in(std::string(HOST_API_FIXTURE_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

inline BaseCommand joinCommand() {
  BaseCommand c;
  c.seq = 7;
  c.command = "join";
  // k before a is not sorted order, so a codec that sorted the heads would fail.
  c.commandHead = HeadMap{{"k", "v"}, {"a", "b"}};
  c.superCommand = "multimedia";
  c.version = "9.8";
  c.delayInMillis = 0.0;
  c.timeoutInMillis = 5000.0;
  c.commandBody = "<x/>";
  return c;
}

inline BaseResponse joinResponse() {
  BaseResponse r;
  r.responseHead = HeadMap{{"ret", "0"}};
  r.superCommand = "multimedia";
  r.command = "join";
  r.commandBody = "<r/>";
  r.type = "R";
  r.version = "9.8";
  r.seq = 7;
  r.contentType = "xml";
  r.code = 200;
  r.contentLength = 4;
  // Above 4294967295, so this integer needs the 64-bit form.
  r.logId = 5000000000;
  return r;
}

inline Front2NAMessage seqRequest() {
  Front2NAMessage m;
  m.msgType = "front_msg_type_normal";
  m.event = "event_get_command_seq";
  return m;
}

inline NA2FrontMessage networkEvent() {
  NA2FrontMessage m;
  m.event = "on_network_changed";
  m.params = "{\"type\":1}";
  return m;
}

// commentName and allowPstn stay unset and so give nulls between set fields; false in hasLandline
// and isAnonymous is a value, not an absence.
inline User fullUser() {
  User u;
  u.account = "zhang.san";
  u.imid = 12345;
  u.displayName = "Zhang San";
  u.head = "http://a/h.png";
  u.nickName = "san";
  u.staffName = "\xe5\xbc\xa0\xe4\xb8\x89";
  u.staffEmail = "z@corp";
  u.staffMobile = "138";
  u.corpId = 9;
  u.corpAuthed = true;
  u.hasLandline = false;
  u.staffTopMgr = true;
  u.personType = 2;
  u.isAnonymous = false;
  u.displayNameSkipComment = "Zhang San";
  u.roomId = "r1";
  u.staffUserId = "u1";
  return u;
}

}  // namespace host_api::testing
