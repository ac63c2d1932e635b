#pragma once
// The recognition resource package: a 5000-byte header of 50 slots of 100 bytes, each one line
// "<tag> <offset> <length>" padded with zeros (slot 0 is "verify-resource 0 <total> <version>"),
// then the entries' data back to back. Components find their configuration, models,
// dictionaries and patterns by tag and get a pointer into the one buffer; nothing outlives the
// recogniser's initialisation.
#include <string>
#include <vector>

namespace ocr_engine {

class ResourceParser {
 public:
  virtual ~ResourceParser() = default;
  // The whole package file into a buffer of the parser's.
  virtual int init(const char* path) = 0;
  // Every entry but "ocr_model", packed, with the model's file offset in model_offset (-1 when
  // there is none) for the caller to read it from the file.
  virtual int init(const char* path, int& model_offset) = 0;
  // The caller's block in place; it must outlive every read through the parser.
  virtual int init(const unsigned char* data, unsigned long size) = 0;
  // The first entry with the tag, or null (length untouched).
  virtual const char* get_buff_by_tag(const char* tag, long& length) = 0;
  // The package's version word into `version` (100 bytes).
  virtual int get_verify_var(char* version) = 0;
  virtual bool is_exist_tag(const char* tag) = 0;
  virtual long get_total_length() = 0;
};

class PkgResourceParser : public ResourceParser {
 public:
  static constexpr long kHeaderSize = 5000;
  static constexpr int kSlotSize = 100;
  static constexpr int kSlots = 50;

  PkgResourceParser() = default;
  ~PkgResourceParser() override;
  PkgResourceParser(const PkgResourceParser&) = delete;
  PkgResourceParser& operator=(const PkgResourceParser&) = delete;

  int init(const char* path) override;
  int init(const char* path, int& model_offset) override;
  int init(const unsigned char* data, unsigned long size) override;
  const char* get_buff_by_tag(const char* tag, long& length) override;
  int get_verify_var(char* version) override;
  bool is_exist_tag(const char* tag) override;
  long get_total_length() override { return total_length_; }

  void clear();
  // Reads the header's table; offset_base is added to every offset.
  int parse_buff(const char* data, long length, int offset_base);
  // Every entry inside the package.
  int check();

  int entry_count() const { return entry_count_; }

 private:
  int find(const char* tag) const;

  char* buffer_ = nullptr;
  bool owns_buffer_ = true;
  long total_length_ = 0;
  long file_length_ = 0;
  int entry_count_ = 0;
  std::vector<std::string> tags_;
  std::vector<int> offsets_;
  std::vector<int> lengths_;
};

class ResourceParserFactory {
 public:
  // Deleted by the caller through ResourceParser.
  static ResourceParser* create_resource_parser();
};

}  // namespace ocr_engine
