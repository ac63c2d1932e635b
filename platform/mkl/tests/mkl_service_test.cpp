#include "platform/mkl/mkl_service.h"

#include <gtest/gtest.h>

namespace {

TEST(MklServiceTest, SetsOpenBlasThreadCountAtLeastOne) {
  MKL_Set_Num_Threads(2);
  EXPECT_EQ(MKL_Get_Max_Threads(), 2);
  MKL_Set_Num_Threads(0);
  EXPECT_EQ(MKL_Get_Max_Threads(), 1);
  MKL_Set_Num_Threads(-4);
  EXPECT_EQ(MKL_Get_Max_Threads(), 1);
}

}  // namespace
