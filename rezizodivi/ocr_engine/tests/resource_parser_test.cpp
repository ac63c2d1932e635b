// The resource package: its header table, its bounds, the verification entry, lookups, the
// three ways to open it, and what a refused package leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <memory>

#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/ocr_engine/tests/ocr_log_capture.h"
#include "rezizodivi/ocr_engine/tests/package_writer.h"

namespace {

using ocr_engine::PkgResourceParser;
using ocrtest::OcrLogCapture;
using ocrtest::writePackage;

// Returns a copy of the package with the 100 bytes of slot k replaced. The package keeps its size
// as long as the line has at most 100 bytes, so the lengths and offsets in the other slots still
// hold. An empty line gives a zero slot.
std::string setSlot(std::string package, int k, const std::string& line) {
  // Without the clearing, the tail of a longer old line would stay behind a shorter new one and be
  // parsed with it.
  std::memset(&package[size_t(k) * 100], 0, 100);
  package.replace(size_t(k) * 100, line.size(), line);
  return package;
}

// The cast picks the overload: init takes a plain char pointer as a file path and an unsigned char
// pointer with a size as a package in memory.
int openMemory(PkgResourceParser& p, const std::string& bytes) {
  return p.init(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The process id keeps test processes that run side by side from sharing a file. Within one
// process, each name must be used for one purpose at a time.
std::string tempPath(const char* name) {
  return ::testing::TempDir() + "ocr_pkg_" + std::to_string(getpid()) + "_" + name;
}

TEST(ResourceParserTest, HeaderAndBounds) {
  // With no entries, slot 0 reads "verify-resource 0 5000 1.0.0", and the header is the whole
  // package.
  const std::string only = writePackage({});
  ASSERT_EQ(only.size(), 5000u);
  // The config has 14 bytes and the model 5, so the size is 5019 and the model starts at 5014.
  // Size - 5 is thus the true offset and ends exactly at 5019, while size - 4 ends at 5020, one
  // past the end.
  const std::string two = writePackage({{"config", "[A]\nx=1\n[END]\n"}, {"ocr_model", "MODEL"}});
  const long size = long(two.size());
  // The expected messages hold the line numbers of the log calls in resource_parser.cpp, so moving
  // those calls means updating the numbers here.
  const struct {
    const char* name;
    std::string bytes;
    int result;
    std::string message;  // empty: none looked for
  } cases[] = {
      {"4999 bytes", std::string(only, 0, 4999), -1, ":193]parse_buff error, bufflen error 4999"},
      {"5000 bytes, the verification alone", only, 0, ""},
      {"no verify-resource at the start", setSlot(only, 0, "verify-resourcX 0 5000 1"), -1, ":200]parse_buff error, header is not valid"},
      {"verification length one more", setSlot(only, 0, "verify-resource 0 5001 1"), -1, ":226][VERIFY_RESOURCE] ERROR [5001 vs 5000]"},
      {"an entry ending at the end", setSlot(two, 2, "ocr_model " + std::to_string(size - 5) + " 5"), 0, ""},
      {"an entry one byte past", setSlot(two, 2, "ocr_model " + std::to_string(size - 4) + " 5"), -1,
       ("[OCR][FATAL][resource_parser.cpp:268]parse_buff error, bufflen error " + std::to_string(size - 4) + " 5 vs " +
        std::to_string(size))},
      {"a negative length", setSlot(two, 1, "config 5000 -1"), -1, ":268]"},
      // 32 bits would wrap this end back into the package.
      {"offset and length past 32 bits", setSlot(two, 1, "config 2147483647 2147483647"), -1, ":268]"},
      {"an offset beyond int", setSlot(two, 1, "config 99999999999 1"), -1, ":268]"},
      // A later verification entry must carry the length too.
      {"a second verification entry", setSlot(two, 3, "verify-resource 0 12"), -1, ":226]"},
      // A slot without a zero is read within its 100 bytes; its tag ends there.
      {"a full slot", setSlot(two, 3, std::string(96, 't') + " 0 1"), 0, ""},
  };
  for (const auto& c : cases) {
    OcrLogCapture capture;
    PkgResourceParser p;
    EXPECT_EQ(openMemory(p, c.bytes), c.result) << c.name;
    if (!c.message.empty()) EXPECT_TRUE(capture.has(c.message)) << c.name << ": " << (capture.lines().empty() ? "" : capture.lines()[0].second);
    // A refused package must not leave half a table: even the verification tag, which most of
    // these packages carry in slot 0, is no longer found.
    if (c.result != 0) {
      long untouched = 7;
      EXPECT_EQ(p.get_buff_by_tag("verify-resource", untouched), nullptr) << c.name;
      EXPECT_EQ(p.entry_count(), 0) << c.name;
    }
  }
  PkgResourceParser p;
  ASSERT_EQ(openMemory(p, only), 0);
  // The verification slot counts as an entry, so a package without data has one.
  EXPECT_EQ(p.entry_count(), 1);
  EXPECT_EQ(p.get_total_length(), 5000);
}

TEST(ResourceParserTest, LookupsFindTheFirstEntryAndTheTableEndsAtAnEmptySlot) {
  // Slots 1 to 3 give "first" at 5000, "second" at 5005 and "G" at 5011, for a total of 5012
  // bytes.
  std::string bytes = writePackage({{"config", "first"}, {"config", "second"}, {"graph_model", "G"}}, "2.1");
  PkgResourceParser p;
  ASSERT_EQ(openMemory(p, bytes), 0);
  long length = -1;
  const char* config = p.get_buff_by_tag("config", length);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(std::string(config, size_t(length)), "first");
  EXPECT_EQ(config, bytes.data() + 5000);  // in place, not copied
  // A failed lookup leaves the length as it was. Callers have to test the pointer, since the
  // length alone doesn't show a miss.
  length = 42;
  EXPECT_EQ(p.get_buff_by_tag("absent", length), nullptr);
  EXPECT_EQ(length, 42);
  EXPECT_EQ(p.get_buff_by_tag(nullptr, length), nullptr);
  EXPECT_TRUE(p.is_exist_tag("graph_model"));
  EXPECT_FALSE(p.is_exist_tag("Graph_model"));
  EXPECT_FALSE(p.is_exist_tag(nullptr));
  // The version word comes out of a 100-byte slot, so an array of that size has room for it.
  char version[100] = "unset";
  EXPECT_EQ(p.get_verify_var(version), 0);
  EXPECT_STREQ(version, "2.1");
  EXPECT_EQ(p.get_verify_var(nullptr), 0);
  // Opened once.
  EXPECT_EQ(openMemory(p, bytes), -1);

  // A zero slot ends the table; the entries after it are not read.
  // (The parser reads the caller's block in place: it stays alive while the parser is used.)
  const std::string cutBytes = setSlot(bytes, 2, "");
  PkgResourceParser cut;
  ASSERT_EQ(openMemory(cut, cutBytes), 0);
  // The verification and the first config remain. The graph_model line is still in slot 3, but
  // reading stops at slot 2.
  EXPECT_EQ(cut.entry_count(), 2);
  EXPECT_FALSE(cut.is_exist_tag("graph_model"));

  // Without a version word the version stays and the open still stands.
  OcrLogCapture capture;
  // setSlot keeps the size, so the length check passes and the missing version word is the one
  // thing being tested.
  const std::string bareBytes = setSlot(bytes, 0, "verify-resource 0 " + std::to_string(bytes.size()));
  PkgResourceParser bare;
  ASSERT_EQ(openMemory(bare, bareBytes), 0);
  EXPECT_EQ(bare.get_verify_var(version), 0);
  // The array still holds "2.1" from the first parser: the call returns 0 without writing to it.
  EXPECT_STREQ(version, "2.1");
  EXPECT_TRUE(capture.has(":253]Resource version not available"));
}

TEST(ResourceParserTest, AFileIsReadWholeWithAZeroAfterIt) {
  const std::string bytes = writePackage({{"config", "[A]\nk=v"}});
  const std::string path = tempPath("whole");
  ASSERT_TRUE(ocrtest::writeFile(path, bytes));
  // The factory hands over ownership. Here the calls also go through the base class, not
  // PkgResourceParser directly.
  std::unique_ptr<ocr_engine::ResourceParser> p(ocr_engine::ResourceParserFactory::create_resource_parser());
  ASSERT_EQ(p->init(path.c_str()), 0);
  long length = 0;
  const char* config = p->get_buff_by_tag("config", length);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(length, 7);
  // The config is the last entry, so its terminator lies past the bytes of the file. Neither the
  // entry length of 7 nor the total length below counts it.
  EXPECT_STREQ(config, "[A]\nk=v");  // terminated by the reader
  EXPECT_EQ(p->get_total_length(), long(bytes.size()));
  std::remove(path.c_str());

  OcrLogCapture capture;
  PkgResourceParser missing;
  EXPECT_EQ(missing.init("/nonexistent/pkg.bin"), -1);
  EXPECT_TRUE(capture.has("[OCR][ERROR][resource_parser.cpp:89]Resource File open fail, /nonexistent/pkg.bin"));
  EXPECT_EQ(missing.init(static_cast<const char*>(nullptr)), -1);
  // After a refusal the parser opens again.
  const std::string bad = tempPath("bad");
  // At 6000 bytes the file passes the minimum of 5000, so it is refused for its content and not
  // its size.
  ASSERT_TRUE(ocrtest::writeFile(bad, std::string(6000, 'x')));
  EXPECT_EQ(missing.init(bad.c_str()), -1);
  EXPECT_EQ(openMemory(missing, bytes), 0);
  std::remove(bad.c_str());
}

TEST(ResourceParserTest, TheModelApartReadPacksEveryOtherEntryAndReportsTheModel) {
  // In the file the entries start at 5000, 5006, 5306 and 5316. Without the 300 model bytes they
  // are packed at 5000, 5006 and 5016, and the buffer ends at 5017.
  const std::string bytes =
      writePackage({{"config", "CONFIG"}, {"ocr_model", std::string(300, 'M')}, {"wubi", "WUBI-TABLE"}, {"pattern", "P"}});
  const std::string path = tempPath("apart");
  ASSERT_TRUE(ocrtest::writeFile(path, bytes));
  PkgResourceParser p;
  int model = -2;
  ASSERT_EQ(p.init(path.c_str(), model), 0);
  EXPECT_EQ(model, 5006);
  EXPECT_EQ(p.get_total_length(), 5000 + 6 + 10 + 1);
  // The entries behind the model show that lookups use the packed positions: wubi moves from 5306
  // to 5006.
  for (const auto& [tag, data] : {std::pair{"config", "CONFIG"}, std::pair{"wubi", "WUBI-TABLE"}, std::pair{"pattern", "P"}}) {
    long length = 0;
    const char* at = p.get_buff_by_tag(tag, length);
    ASSERT_NE(at, nullptr) << tag;
    EXPECT_EQ(std::string(at, size_t(length)), data);
  }
  // The model stays in the file: it is there, but not in the buffer.
  EXPECT_TRUE(p.is_exist_tag("ocr_model"));
  long length = 0;
  // A tag that exists can therefore still give a null pointer after this kind of open.
  EXPECT_EQ(p.get_buff_by_tag("ocr_model", length), nullptr);
  // The reported position counts from the start of the file, not of the packed buffer, so the
  // model can be read from the file with it.
  EXPECT_EQ(bytes.substr(size_t(model), 3), "MMM");

  // No model: -1; only the verification entry: refused.
  const std::string plain = tempPath("plain");
  ASSERT_TRUE(ocrtest::writeFile(plain, writePackage({{"config", "C"}})));
  PkgResourceParser q;
  ASSERT_EQ(q.init(plain.c_str(), model), 0);
  EXPECT_EQ(model, -1);
  OcrLogCapture capture;
  ASSERT_TRUE(ocrtest::writeFile(plain, writePackage({})));
  PkgResourceParser r;
  // The same bytes open with 0 from memory, as HeaderAndBounds shows. This refusal belongs to the
  // open that leaves the model apart.
  EXPECT_EQ(r.init(plain.c_str(), model), -1);
  EXPECT_TRUE(capture.has(":125]"));
  EXPECT_EQ(r.init("/nonexistent/pkg.bin", model), -1);
  EXPECT_TRUE(capture.has(":116]Resource File open fail"));
  std::remove(path.c_str());
  std::remove(plain.c_str());
}

TEST(ResourceParserTest, AMemoryBlockIsNeverFreedByTheParser) {
  // Under the sanitizers a free of this block would be reported.
  std::string bytes = writePackage({{"config", "C"}});
  {
    auto* p = ocr_engine::ResourceParserFactory::create_resource_parser();
    ASSERT_EQ(p->init(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), 0);
    // The string outlives the parser and is written to again below, so it must still own its
    // storage after this delete.
    delete p;
  }
  PkgResourceParser refused;
  // Spoiling the first letter of the verification tag leads through the refusal path, which must
  // leave the caller's block alone as well.
  bytes[0] = 'x';
  EXPECT_EQ(openMemory(refused, bytes), -1);
  EXPECT_EQ(refused.init(static_cast<const unsigned char*>(nullptr), 10), -1);
  EXPECT_EQ(refused.init(reinterpret_cast<const unsigned char*>(bytes.data()), 0), -1);
}

}  // namespace
