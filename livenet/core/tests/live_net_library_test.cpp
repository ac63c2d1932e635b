// The built shared library as a host loads it: the three functions are there, the client's
// insides are not.
#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

TEST(LiveNetLibraryTest, ExportsTheThreeFunctionsOnly) {
  void* library = dlopen(LIVENET_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const char* name : {"_ZN5zkrtn14create_livenetENS_12ZkrtnOptionsEPNS_15LiveNetCallbackE",
                           "_ZN5zkrtn15destroy_livenetEPPNS_7LiveNetE",
                           "_ZN5zkrtn18set_livenet_loggerEPFvPKcES3_S3_S3_"}) {
    EXPECT_NE(dlsym(library, name), nullptr) << name;
  }
  for (const char* name : {"_ZN5zkrtn10LiveNetImp12handle_messageEPKhi",
                           "_ZN5zkrtn10RTNConfig8instanceEv"}) {
    EXPECT_EQ(dlsym(library, name), nullptr) << name;
  }
  dlclose(library);
}

}  // namespace
