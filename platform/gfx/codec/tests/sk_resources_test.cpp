/*
 * Tests the resource providers that turn a folder and a name into bytes or an image. The first
 * test feeds data URIs to the proxy and counts which requests reach the provider behind it; the
 * second writes a PNG into a temporary folder and checks which paths the file provider agrees to
 * open.
 */
#include "platform/gfx/codec/sk_resources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/gfx/codec/tests/codec_samples.h"
#include "platform/gfx/core/sk_base64.h"

namespace {

std::string dataUri(const char* type, const codectest::Bytes& bytes) {
  // The string gets its final length first, because Encode writes straight into it and adds no
  // terminator.
  std::string b64(SkBase64::EncodedSize(bytes.size()), '\0');
  SkBase64::Encode(bytes.data(), bytes.size(), b64.data());
  return std::string("data:") + type + ";base64," + b64;
}

TEST(SkResourcesTest, DataUrisDecodeWithBlanksAndOtherNamesPassOn) {
  struct Counting final : skresources::ResourceProvider {
    // Mutable because load is const in the interface.
    mutable int loads = 0;
    sk_sp<SkData> load(const char*, const char*) const override {
      ++loads;
      return SkData::MakeWithCString("proxied");
    }
  };
  auto counting = sk_make_sp<Counting>();
  auto proxy = skresources::DataURIResourceProviderProxy::Make(counting);
  // The newline sits between two groups of four characters: "aGVs" gives "hel" and "bG8=" gives
  // "lo".
  auto bytes = proxy->load("", "data:text/plain;base64,aGVs\nbG8=");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->bytes()), bytes->size()), "hello");
  EXPECT_EQ(counting->loads, 0);
  EXPECT_FALSE(proxy->load("", "data:text/plain,hello"));  // not base64
  EXPECT_FALSE(proxy->load("", "data:text/plain;base64,@@@@"));
  EXPECT_TRUE(proxy->load("", "file.svg"));
  // The count is 1 after two refused data URIs, so those were not passed on as ordinary names.
  EXPECT_EQ(counting->loads, 1);

  auto asset = proxy->loadImageAsset("", dataUri("image/png", codectest::png()).c_str(), "");
  ASSERT_TRUE(asset);
  auto frame = asset->getFrame(0);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->dimensions(), (SkISize{codectest::kW, codectest::kH}));
  // "AAAA" is valid base64 for three zero bytes, but they are no image.
  EXPECT_FALSE(proxy->loadImageAsset("", "data:image/png;base64,AAAA", ""));
  // With no provider behind it the proxy must answer null for other names.
  EXPECT_FALSE(skresources::DataURIResourceProviderProxy::Make(nullptr)->load("", "other"));
}

TEST(SkResourcesTest, FilesAreReadBelowTheFolderOnly) {
  std::string dir = ::testing::TempDir() + "/gfx_resources";
  std::remove((dir + "/a.png").c_str());
  // With -p an existing folder is no error, so the test can be run again.
  ASSERT_EQ(system(("mkdir -p " + dir + "/sub").c_str()), 0);
  auto png = codectest::png();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read below.
  std::ofstream(dir + "/sub/a.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size()));
  auto files = skresources::FileResourceProvider::Make(SkString(dir.c_str()));
  ASSERT_TRUE(files);
  EXPECT_TRUE(files->load("sub", "a.png"));
  EXPECT_TRUE(files->loadImageAsset("sub", "a.png", "")->getFrame(0));
  // This path leads back to an existing file inside the folder, yet it is refused because it
  // contains "..".
  EXPECT_FALSE(files->load("sub", "../sub/a.png"));
  EXPECT_FALSE(files->load("..", "etc/passwd"));
  EXPECT_FALSE(files->load("", "/etc/passwd"));
  EXPECT_FALSE(files->load("sub", "missing.png"));
  // The root has to be a folder; a regular file gives no provider.
  EXPECT_FALSE(skresources::FileResourceProvider::Make(SkString((dir + "/sub/a.png").c_str())));
}

}  // namespace
