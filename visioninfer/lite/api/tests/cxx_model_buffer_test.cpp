#include "visioninfer/lite/api/cxx_model_buffer.h"

#include <gtest/gtest.h>

#include <exception>

namespace varsok::lite_api {
namespace {

TEST(CxxModelBufferTest, PartsAndEmptiness) {
  EXPECT_TRUE(CxxModelBuffer().is_empty());
  const char program[] = {'p', '\0', 'q'};
  CxxModelBuffer both(program, 3, "params", 6);
  EXPECT_FALSE(both.is_empty());
  EXPECT_EQ(both.get_program(), std::string(program, 3));
  EXPECT_EQ(both.get_params(), "params");

  EXPECT_THROW(CxxModelBuffer("p", 1, "", 0).is_empty(), std::exception);
  EXPECT_THROW(CxxModelBuffer(std::string(), std::string("x")).is_empty(), std::exception);
  EXPECT_THROW(CxxModelBuffer("", 0, "x", 1).get_program(), std::exception);
  EXPECT_THROW(CxxModelBuffer().get_params(), std::exception);
}

}  // namespace
}  // namespace varsok::lite_api
