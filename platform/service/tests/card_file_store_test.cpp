/*
 * Checks that parseMultipartForm() splits a form body into parts keyed by field name, and gives no
 * parts for a wrong content type, a missing boundary or a truncated body.
 */
#include "platform/service/card_file_store.h"

#include <gtest/gtest.h>

namespace service {
namespace {

TEST(MultipartFormTest, ReadsPartsAndRefusesBrokenBodies) {
  const std::string type = "multipart/form-data; boundary=XyZ";
  // The first part holds a line that starts with "--" but is not the boundary, so cutting at
  // dashes alone would lose text.
  const std::string body =
      "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a b.txt\"\r\n"
      "Content-Type: text/plain\r\n\r\nline one\r\n--not the end\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"interactivityToken\"\r\n\r\ntok\r\n"
      "--XyZ--\r\n";
  const auto parts = parseMultipartForm(type, body);
  ASSERT_EQ(parts.size(), 2u);
  // The line break before a boundary belongs to the boundary, so the content stops right after
  // "end".
  EXPECT_EQ(parts.at("file").content, "line one\r\n--not the end");
  EXPECT_EQ(parts.at("file").filename, "a b.txt");
  EXPECT_EQ(parts.at("interactivityToken").content, "tok");
  EXPECT_EQ(parts.at("interactivityToken").filename, "");
  EXPECT_EQ(parseMultipartForm("multipart/form-data; boundary=\"XyZ\"", body).size(), 2u);

  // Each row: a content type and body that give no parts.
  const std::vector<std::pair<std::string, std::string>> broken = {
      {"application/json", body},
      {"multipart/form-data", body},
      {"multipart/form-data; boundary=", body},
      {type, "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nno end"},
      {type, "--XyZ\r\nno head end"},
      {type, "--XyZjunk"},
  };
  for (const auto& [contentType, text] : broken) {
    EXPECT_TRUE(parseMultipartForm(contentType, text).empty()) << contentType << " | " << text;
  }
}

}  // namespace
}  // namespace service
