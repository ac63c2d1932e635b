// libqzca as the host loads it: exactly the interface's names, callable.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "security/qzca_codes.h"
#include "security/qzca_types.h"
#include "security/tests/cli_reference.h"

namespace {

// Runs against the built shared library through nm and dlopen instead of linking to it, so what is
// tested is its dynamic symbol table and binary interface. The first test compares the names in
// the linker map with those the library defines. The others load the library, cast dlsym results
// to function pointer types and call them. Length arguments run both ways throughout: capacity of
// the buffer going in, bytes written coming out. Each test loads the library for itself, and keys,
// stores and command-line output live in a scratch directory that goes with the test.
std::set<std::string> mapNames() {
  std::ifstream in(QZCA_MAP);
  std::set<std::string> names;
  const std::regex name(R"(^\s+(XQ_\w+);)");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, name)) names.insert(m[1]);
  }
  return names;
}

// Set equality fails in both directions: for a map name the library does not define, and for a
// defined symbol the map does not list, such as a helper that leaked out.
TEST(QzcaExportsTest, ExportsExactlyTheInterface) {
  const std::string out = qzca::testing::run(
      "nm -D --defined-only --format=posix " + std::string(QZCA_LIBRARY));
  std::set<std::string> exported;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // The posix format puts the name first and a space after it, so the text before the first
    // space is the symbol.
    const std::string sym = line.substr(0, line.find(' '));
    // The version node is listed as a defined symbol of its own though it is no function; keeping
    // it would break the equality.
    if (sym.find('@') == std::string::npos && sym != "QZCA_1.0") exported.insert(sym);
  }
  EXPECT_EQ(exported, mapNames());
}

TEST(QzcaExportsTest, LoadsAndAnswers) {
  // RTLD_NOW resolves every function reference at load, so a missing dependency fails here and not
  // at some later call. RTLD_LOCAL keeps the library's names out of the global scope, which leaves
  // dlsym on this handle as the way to reach them.
  void* lib = dlopen(QZCA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  // dlsym gives an untyped address. The signature in the cast must match the library's definition
  // by hand, as neither compiler nor linker checks it.
  auto version = reinterpret_cast<const char* (*)()>(dlsym(lib, "XQ_SDKVersion"));
  ASSERT_NE(version, nullptr);
  EXPECT_STREQ(version(), "QZCA_1.3.4");
  auto status = reinterpret_cast<int (*)()>(dlsym(lib, "XQ_Sof_GetCryptDeviceStatus"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status(), -1);
  EXPECT_EQ(dlsym(lib, "XQ_Skf_CreateContainer"), nullptr);
  dlclose(lib);
}

// The host's one-shot cipher with no IV: the modes that take one cipher with
// zeros, as the command line does with an all-zero IV.
TEST(QzcaExportsTest, SymmComputeWithoutIvCiphersUnderZeros) {
  void* lib = dlopen(QZCA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  using Compute = int (*)(int, const unsigned char*, int, const unsigned char*, int,
                          const unsigned char*, int, unsigned char*, int*);
  auto compute = reinterpret_cast<Compute>(dlsym(lib, "XQ_SymmCompute"));
  ASSERT_NE(compute, nullptr);
  qzca::testing::ScratchDir dir;
  qzca::testing::Bytes key(16), plain(37);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(0xA5 ^ (i * 29));
  // The last byte is 36 * 7 + 3 = 255, so the 37 values are all different and none wraps. 37 bytes
  // are two 16-byte blocks and 5 more: CBC pads them to 48, while CTR, CFB and OFB keep 37. Both
  // fit the 64-byte output below.
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<unsigned char>(i * 7 + 3);
  const auto in = dir.write("plain", plain);
  const struct {
    int alg;
    const char* cli;
  } cases[] = {{0x0402, "sm4-cbc"}, {0x0405, "sm4-ctr"}, {0x1402, "aes-128-cbc"},
               {0x1403, "aes-128-cfb"}, {0x1404, "aes-128-ofb"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cli);
    qzca::testing::run("openssl enc -" + std::string(c.cli) + " -K " + qzca::testing::hex(key) +
                       " -iv " + std::string(32, '0') + " -in " + in.string() + " -out " +
                       (dir.path() / "cipher").string());
    const qzca::testing::Bytes expected = qzca::testing::readFile(dir.path() / "cipher");
    qzca::testing::Bytes out(64);
    int outLen = static_cast<int>(out.size());
    // The null pointer is the IV, and the 1 after it selects encryption; the streaming test passes
    // 0 there to decrypt.
    ASSERT_EQ(compute(c.alg, key.data(), 16, nullptr, 1, plain.data(), 37, out.data(), &outLen), 0);
    out.resize(static_cast<size_t>(outLen));
    EXPECT_EQ(qzca::testing::hex(out), qzca::testing::hex(expected));
  }
  dlclose(lib);
}

// Gives null for a name the library does not export, so the tests assert the pointers they keep
// before calling through them.
template <class F>
F symbol(void* lib, const char* name) {
  return reinterpret_cast<F>(dlsym(lib, name));
}

// A short output as the host hands it over: the cipher's own failure, the output
// and its length untouched.
TEST(QzcaExportsTest, ShortOutputsAreTheCiphersOwnFailures) {
  void* lib = dlopen(QZCA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  using Bytes = qzca::testing::Bytes;
  qzca::testing::ScratchDir dir;
  // The store path lies inside dir, so whatever is written there is removed when the test ends.
  const std::string store = (dir.path() / "store").string();
  ASSERT_EQ(symbol<int (*)(const char*, const char*)>(lib, "XQ_InitSDK")(store.c_str(), "device"),
            0);
  using Generate = int (*)(const char*, const char*, int, int, unsigned char*, int*);
  using Encrypt = int (*)(const unsigned char*, int, const unsigned char*, int, unsigned char*,
                          int*);
  using Decrypt = int (*)(const char*, const char*, const unsigned char*, int, unsigned char*,
                          int*);
  auto generate = symbol<Generate>(lib, "XQ_GenerateApplyCerByDER");
  auto sm2Encrypt = symbol<Encrypt>(lib, "XQ_Sof_SM2Encrypt");
  auto rsaEncrypt = symbol<Encrypt>(lib, "XQ_Sof_RSAEnc");
  auto decrypt = symbol<Decrypt>(lib, "XQ_ASymmDecrypt");
  ASSERT_TRUE(generate && sm2Encrypt && rsaEncrypt && decrypt);
  const Bytes plain(30, 0x5A);

  Bytes pub(512);
  int pubLen = static_cast<int>(pub.size());
  ASSERT_EQ(generate("sm2-user", "pin-1234", 0, 256, pub.data(), &pubLen), 0);
  // SM2 encryption adds a curve point of two 32-byte coordinates and a 32-byte hash, 96 bytes in
  // all, so 30 bytes of text need 126.
  Bytes cipher(30 + 96);
  int cipherLen = static_cast<int>(cipher.size());
  ASSERT_EQ(sm2Encrypt(plain.data(), 30, pub.data(), pubLen, cipher.data(), &cipherLen), 0);
  // The fill differs from the text's 0x5A, so even a partial write would show in the comparison
  // below.
  Bytes out(30, 0xAA);
  int outLen = 29;
  EXPECT_EQ(decrypt("sm2-user", "pin-1234", cipher.data(), cipherLen, out.data(), &outLen),
            static_cast<int>(QZCA_PRIVKEY_DECRYPT));
  EXPECT_EQ(outLen, 29);
  EXPECT_EQ(out, Bytes(30, 0xAA));
  // Same key, PIN and ciphertext with one byte more room: success here shows that the length alone
  // caused the failure above.
  outLen = 30;
  ASSERT_EQ(decrypt("sm2-user", "pin-1234", cipher.data(), cipherLen, out.data(), &outLen), 0);
  EXPECT_EQ(out, plain);

  // pubLen still holds the length of the SM2 key, so it must be set back to the full 512 bytes
  // before the buffer takes the RSA key.
  pubLen = static_cast<int>(pub.size());
  ASSERT_EQ(generate("rsa-user", "pin-1234", 1, 1024, pub.data(), &pubLen), 0);
  Bytes rsaCipher(128, 0xAA);
  // A 1024-bit modulus makes a 128-byte ciphertext, so 127 is one byte short.
  int rsaLen = 127;
  EXPECT_EQ(rsaEncrypt(pub.data(), pubLen, plain.data(), 30, rsaCipher.data(), &rsaLen),
            static_cast<int>(QZCA_FAIL_MINUS_ONE));
  EXPECT_EQ(rsaLen, 127);
  EXPECT_EQ(rsaCipher, Bytes(128, 0xAA));

  // Left loaded, as the host keeps it: the SM2 curve the library made once stays with it.
}

// One CBC block decrypted through the streaming context: the update holds the
// block back for its padding and puts nothing out, and the final step, given
// that count of 0, gives the text.
TEST(QzcaExportsTest, OneBlockDecryptsThroughTheStreamingContext) {
  void* lib = dlopen(QZCA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  using Bytes = qzca::testing::Bytes;
  using Compute = int (*)(int, const unsigned char*, int, const unsigned char*, int,
                          const unsigned char*, int, unsigned char*, int*);
  using Init = int (*)(STRUCT_SYMMCONTEXT*, int, const unsigned char*, int, const unsigned char*,
                       int);
  using Update = int (*)(STRUCT_SYMMCONTEXT*, const unsigned char*, int, unsigned char*, int*);
  using Final = int (*)(STRUCT_SYMMCONTEXT*, unsigned char*, int*);
  auto compute = symbol<Compute>(lib, "XQ_SymmCompute");
  auto init = symbol<Init>(lib, "XQ_SymmInit");
  auto update = symbol<Update>(lib, "XQ_SymmUpdate");
  auto final = symbol<Final>(lib, "XQ_SymmFinal");
  ASSERT_TRUE(compute && init && update && final);
  // 15 bytes of text take one byte of padding and so fill exactly one 16-byte block.
  const Bytes key(16, 3), iv(16, 8), plain(15, 0x41);
  for (int alg : {0x0402, 0x1402}) {
    // The trace prints the number in decimal: 1026 for 0x0402 and 5122 for 0x1402.
    SCOPED_TRACE(alg);
    Bytes cipher(16);
    int cipherLen = 16;
    ASSERT_EQ(compute(alg, key.data(), 16, iv.data(), 1, plain.data(), 15, cipher.data(),
                      &cipherLen),
              0);
    ASSERT_EQ(cipherLen, 16);
    STRUCT_SYMMCONTEXT ctx{};
    ASSERT_EQ(init(&ctx, alg, key.data(), 16, iv.data(), 0), 0);
    Bytes out(32);
    int n = 32;
    ASSERT_EQ(update(&ctx, cipher.data(), 16, out.data(), &n), 0);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(final(&ctx, out.data(), &n), 0);
    // n is 15 by now, the block less its padding byte; the rest of out is not compared.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + n), plain);
  }
  dlclose(lib);
}

}  // namespace
