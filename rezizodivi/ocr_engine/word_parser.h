#pragma once
// The text recogniser's dictionaries. Its models spell most characters as the letters of their
// Wubi code (codes of consecutive characters separated by a blank label) and emit other labels
// as whole tokens; this turns such label sequences into words, and text back into word ids.
//
// Label ids up to eos_id are control labels; eos_id + 1 to beg are code symbols and the ids
// above beg tokens, both read from slot id - 4 of the id-to-code dictionary. Word id k is line
// k of the id-to-word dictionary; the code-to-word table maps a code's value to a word id.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ocr_engine {

class ResourceParser;

class WordParser {
 public:
  static constexpr int WORD_MAX_LEN = 3;
  static constexpr int WUBI_MAX_LEN = 8;

  WordParser() = default;
  ~WordParser();
  WordParser(const WordParser&) = delete;
  WordParser& operator=(const WordParser&) = delete;

  // The "WORDPARSER" section and its three dictionaries; -1 on any failure (the caller drops
  // the model).
  int init(ResourceParser* parser);
  // kind 0 id-to-word, 1 id-to-code, 2 code-to-word.
  int load_word_map(ResourceParser* parser, std::string& tag, int kind);
  // Frees the tables; every lookup then finds nothing. Always 0.
  int clear();

  // Appends the word's text to out.
  int id_word(int word_id, std::u16string& out);
  // Appends one word id per character of text.
  int get_word_ids(const std::u16string& text, std::vector<int>& ids);
  int ids_wubi_word(int* ids, int count, std::vector<std::u16string>& words);
  // line_ids holds one line number per label; word_line_ids gets one per word appended.
  int ids_wubi_word_line_id(int* ids, int count, std::vector<std::u16string>& words, int* line_ids,
                            std::vector<int>& word_line_ids);
  // Looks up every space-separated code; one flag per code, its word appended when true.
  std::vector<bool> wubi_code_to_word(std::u16string& codes, std::vector<std::u16string>& words);
  unsigned int wubi_encode(std::u16string& code);
  // The word id of a code value (-1 for a code without a word), or -1.
  int wubi_id_2_word_id(int code_value);

  static void lower_c(std::u16string& s);
  // Every occurrence of the zero-terminated from (from_length units) becomes the zero-terminated to.
  static void replace_str(std::u16string& s, const char16_t* from, int from_length, const char16_t* to);
  static void trim(std::u16string& s);
  static int read_mem_line(const char16_t*& cursor, long& remaining, char16_t* dst, int capacity);
  // Whether the first unit is a high surrogate.
  static bool is_special_word(std::u16string& s);

 private:
  bool read_config(ResourceParser* parser, std::string& word_tag, std::string& code_tag, std::string& pair_tag);
  int load_text(const char* block, long length, int kind);
  int load_pairs(const char* block, long length);
  std::u16string code_text(int label) const;
  std::u16string token_text(int label) const;
  // Turns the pending code into space-separated codes; false when nothing is left.
  bool prepare_code(std::u16string& pending) const;
  int decode_range(const int* ids, int count, int& begin, int& end) const;

  char16_t* words_ = nullptr;
  int word_count_ = 0;
  char16_t* codes_ = nullptr;
  int code_count_ = 0;
  uint32_t* code_values_ = nullptr;
  int32_t* code_word_ids_ = nullptr;
  int pair_count_ = 0;
  int version_ = 1;
  std::vector<std::pair<uint32_t, uint32_t>> char_pairs_;
  int sos_id_ = -1;
  int eos_id_ = -1;
  int beg_ = -1;
  int split_beg_ = 488;
  int blank_mode_ = 1;
  std::u16string blank_word_;
  // Pairs the table actually holds; the slots past them are zero and would break the search.
  int loaded_pairs_ = 0;
};

}  // namespace ocr_engine
