/*
 * Loads three dictionaries from a resource package, then turns label sequences into words and text
 * into word ids. init reads the configuration, sizes four plain arrays from it, fills them through
 * load_word_map and picks the blank symbol; decoding relies on all of that. Code labels collect in
 * a pending string, which is normalised, split at spaces, encoded to a number and looked up, while
 * a token label first closes the pending string and then gives a word of its own. The character
 * and code-value tables are sorted during loading because find_sorted halves them.
 */
#include "rezizodivi/ocr_engine/word_parser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rezizodivi/ocr_engine/config_parser.h"
#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"
#include "rezizodivi/ocr_engine/util/ocr_memory.h"
#include "rezizodivi/ocr_engine/util/u16util.h"

namespace ocr_engine {

namespace {

// Units per line read, closing zero included. It is far above the widest slot, so an overlong line
// is seen as too long and not cut to fit.
constexpr int kLineUnits = 1024;
// The allocator takes 32-bit sizes.
constexpr uint64_t kMaxAllocation = 0xFFFFFFFFull;
// init picks one of these by blank_mode; decoding turns it into a space between codes.
constexpr char16_t kBlankMode1[] = u"_";
constexpr char16_t kBlankMode0[] = u"\u2583";

// Exact search by halving over keys sorted ascending as unsigned numbers; the index or -1.
template <typename Key>
int find_sorted(int n, uint32_t key, Key key_at) {
  // The key, if present, lies in low to high - 1. With keys 10, 20, 30 and key 30, middle 1 moves
  // low to 2 and middle 2 matches. Among equal keys the one that halving meets first is returned.
  if (n <= 0) return -1;
  int low = 0;
  int high = n;
  for (;;) {
    const int middle = low + (high - low) / 2;
    const uint32_t at = key_at(middle);
    if (key == at) return middle;
    if (key > at) {
      low = middle + 1;
      if (low >= high) return -1;
    } else {
      // The only candidate left was larger than the key.
      if (high - low <= 1) return -1;
      high = middle;
    }
  }
}

// A slot's text ends at its first zero unit or at the slot's end.
std::u16string slot_text(const char16_t* slot, int width) {
  // A text that fills its slot has no zero after it, so the width must stop the scan as well.
  int n = 0;
  while (n < width && slot[n] != 0) ++n;
  return std::u16string(slot, size_t(n));
}

int rounded(int64_t sum, int count) {
  return count > 0 ? int(std::round(double(sum) / double(count))) : 0;
}

}  // namespace

WordParser::~WordParser() { clear(); }

// The pointers are nulled so that a repeated call or the destructor frees nothing twice. The
// configured counts stay, because init calls this after read_config has set them.
int WordParser::clear() {
  ocr_free(words_);
  ocr_free(codes_);
  ocr_free(code_values_);
  ocr_free(code_word_ids_);
  words_ = nullptr;
  codes_ = nullptr;
  code_values_ = nullptr;
  code_word_ids_ = nullptr;
  loaded_pairs_ = 0;
  char_pairs_.clear();
  char_pairs_.shrink_to_fit();
  return 0;
}

// Fails only when the entry is missing or its section cannot be opened. What get_value reports for
// a single key is logged and not acted on; init checks the version, the counts and the label ids
// itself.
bool WordParser::read_config(ResourceParser* parser, std::string& word_tag, std::string& code_tag,
                             std::string& pair_tag) {
  long length = 0;
  const char* text = parser ? parser->get_buff_by_tag("config", length) : nullptr;
  ConfigParser config;
  if (text == nullptr || config.init(text, length, "WORDPARSER") != 0) {
    OCR_LOGE("[OCR][ERROR][%s:101]get config buff error");
    return false;
  }
  int has = config.get_value("id_to_word_dict", &word_tag);
  OCR_LOGI("[OCR][INFO][%s:66]ConfigParser: has_conf:%d id_to_word_dict:%s", has, word_tag.c_str());
  has = config.get_value("id_to_word_dict_line_num", word_count_);
  OCR_LOGI("[OCR][INFO][%s:69]ConfigParser: has_conf:%d id_to_word_dict_line_num:%d", has, word_count_);
  has = config.get_value("id_to_wubi_dict", &code_tag);
  OCR_LOGI("[OCR][INFO][%s:72]ConfigParser: has_conf:%d id_to_wubi_dict:%s", has, code_tag.c_str());
  has = config.get_value("id_to_wubi_dict_line_num", code_count_);
  OCR_LOGI("[OCR][INFO][%s:75]ConfigParser: has_conf:%d id_to_wubi_dict_line_num:%d", has, code_count_);
  has = config.get_value("wubi_to_word_dict", &pair_tag);
  OCR_LOGI("[OCR][INFO][%s:78]ConfigParser: has_conf:%d wubi_to_word_dict:%s", has, pair_tag.c_str());
  has = config.get_value("wubi_to_word_dict_line_num", pair_count_);
  OCR_LOGI("[OCR][INFO][%s:81]ConfigParser: has_conf:%d wubi_to_word_dict_line_num:%d", has, pair_count_);
  has = config.get_value("wubi_to_word_version", version_);
  OCR_LOGI("[OCR][INFO][%s:84]ConfigParser: has_conf:%d wubi_to_word_version:%d", has, version_);
  has = config.get_value("beg", beg_);
  OCR_LOGI("[OCR][INFO][%s:87]ConfigParser: has_conf:%d beg:%d", has, beg_);
  has = config.get_value("wubi_split_beg", split_beg_);
  OCR_LOGI("[OCR][INFO][%s:90]ConfigParser: has_conf:%d wubi_split_beg:%d", has, split_beg_);
  has = config.get_value("sos_id", sos_id_);
  OCR_LOGI("[OCR][INFO][%s:93]ConfigParser: has_conf:%d sos_id:%d", has, sos_id_);
  has = config.get_value("eos_id", eos_id_);
  OCR_LOGI("[OCR][INFO][%s:96]ConfigParser: has_conf:%d eos_id:%d", has, eos_id_);
  has = config.get_value("blank_mode", blank_mode_);
  OCR_LOGI("[OCR][INFO][%s:99]ConfigParser: has_conf:%d blank_mode:%d", has, blank_mode_);
  return true;
}

int WordParser::init(ResourceParser* parser) {
  std::string word_tag, code_tag, pair_tag;
  if (!read_config(parser, word_tag, code_tag, pair_tag)) return -1;

  // Another code-value formula has no definition; refusing it here keeps the first encode
  // from ending the process.
  if (version_ != 0 && version_ != 1) {
    OCR_LOGE("[OCR][ERROR][%s:535]_wubi2word_map_version error: %d", version_);
    return -1;
  }
  const struct {
    const char* key;
    int count;
    uint64_t unit_bytes;
  } sizes[] = {{"id_to_word_dict_line_num", word_count_, WORD_MAX_LEN * sizeof(char16_t)},
               {"id_to_wubi_dict_line_num", code_count_, WUBI_MAX_LEN * sizeof(char16_t)},
               {"wubi_to_word_dict_line_num", pair_count_, sizeof(uint32_t)}};
  for (const auto& s : sizes) {
    // A negative count would size its array wrapped round; a count of 0 holds no line.
    if (s.count < 0 || uint64_t(s.count) * s.unit_bytes > kMaxAllocation) {
      OCR_LOGE("[OCR][ERROR][%s:107]%s is not a usable size: %d", s.key, s.count);
      return -1;
    }
  }

  // Releases the tables of an earlier init before their pointers are overwritten.
  clear();
  // The narrowing loses nothing, since the loop above has bounded each product to 32 bits.
  const auto bytes = [](int count, size_t unit) { return unsigned(uint64_t(count) * unit); };
  // An array of no slot still has an address, so that none means a failed allocation.
  const auto allocate = [](unsigned size) { return ocr_malloc(size > 0 ? size : 1); };
  words_ = static_cast<char16_t*>(allocate(bytes(word_count_, WORD_MAX_LEN * sizeof(char16_t))));
  codes_ = static_cast<char16_t*>(allocate(bytes(code_count_, WUBI_MAX_LEN * sizeof(char16_t))));
  code_values_ = static_cast<uint32_t*>(allocate(bytes(pair_count_, sizeof(uint32_t))));
  code_word_ids_ = static_cast<int32_t*>(allocate(bytes(pair_count_, sizeof(int32_t))));
  if (!words_ || !codes_ || !code_values_ || !code_word_ids_) {
    OCR_LOGE("[OCR][ERROR][%s:114]ocr_malloc error");
    clear();
    return -1;
  }
  // The allocator does not zero, and slot_text finds the end of a short text by the zeros after
  // it. Slots that no line fills read as empty for the same reason.
  std::memset(words_, 0, bytes(word_count_, WORD_MAX_LEN * sizeof(char16_t)));
  std::memset(codes_, 0, bytes(code_count_, WUBI_MAX_LEN * sizeof(char16_t)));
  std::memset(code_values_, 0, bytes(pair_count_, sizeof(uint32_t)));
  std::memset(code_word_ids_, 0, bytes(pair_count_, sizeof(int32_t)));
  char_pairs_.reserve(size_t(word_count_));

  // A failed load returns with the arrays still allocated; they are released by the destructor or
  // a later clear.
  if (load_word_map(parser, word_tag, 0) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:120]load id2word map error");
    return -1;
  }
  // Must follow the word dictionary: loading the codes is also what sorts the character pairs
  // collected from the words.
  if (load_word_map(parser, code_tag, 1) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:125]load id2wubi map error");
    return -1;
  }
  if (load_word_map(parser, pair_tag, 2) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:130]load wubi2word map error");
    return -1;
  }
  // Decoding tells control labels, code symbols and tokens apart by comparing with these ids, so
  // none may be left at its starting value of -1.
  if (eos_id_ == -1 || sos_id_ == -1 || beg_ == -1) {
    OCR_LOGE("[OCR][ERROR][%s:135]_eos_id == -1 || _sos_id == -1 || _beg == -1");
    return -1;
  }
  // Another blank mode has no blank symbol: the word stays empty and codes are not split.
  if (blank_mode_ == 1) blank_word_ = kBlankMode1;
  if (blank_mode_ == 0) blank_word_ = kBlankMode0;
  return 0;
}

int WordParser::load_word_map(ResourceParser* parser, std::string& tag, int kind) {
  long length = 0;
  const char* block = parser ? parser->get_buff_by_tag(tag.c_str(), length) : nullptr;
  if (block == nullptr) {
    OCR_LOGE("[OCR][ERROR][%s:399]get %s buff error", tag.c_str());
    return -1;
  }
  // The pair table is binary; the other two dictionaries are UTF-16 text, one entry per line.
  if (kind == 2) return load_pairs(block, length);
  return load_text(block, length, kind);
}

// The entry holds a 4-byte count, then 8 bytes per pair: the code value and the word id. An entry
// of 20 bytes thus has room for (20 - 4) / 8 = 2 pairs. Fields are read with memcpy because the
// block need not be aligned.
int WordParser::load_pairs(const char* block, long length) {
  if (length < 4) {
    OCR_LOGE("[OCR][ERROR][%s:406]wubi2word entry of %ld bytes holds no pair count", length);
    return -1;
  }
  int32_t n = 0;
  std::memcpy(&n, block, 4);
  // No pairs is a success that leaves the table as it was.
  if (n <= 0) return 0;
  // The table must fit both the entry and the arrays sized by the configuration.
  const int64_t fits = (int64_t(length) - 4) / 8;
  if (n > pair_count_ || n > fits || code_values_ == nullptr) {
    OCR_LOGE("[OCR][ERROR][%s:410]wubi2word pair count %d exceeds the entry (%lld) or the capacity (%d)", n,
             static_cast<long long>(fits), pair_count_);
    return -1;
  }
  for (int i = 0; i < n; ++i) {
    uint32_t value = 0;
    int32_t word = 0;
    std::memcpy(&value, block + 4 + 8 * int64_t(i), 4);
    std::memcpy(&word, block + 8 + 8 * int64_t(i), 4);
    // -1 is allowed and marks a code without a word; a lookup then reports it like a missing code.
    if (word < -1 || word >= word_count_) {
      OCR_LOGE("[OCR][ERROR][%s:418]wubi2word pair %d names word %d of %d", i, word, word_count_);
      return -1;
    }
    code_values_[i] = value;
    code_word_ids_[i] = word;
  }
  // Lookups halve the table, so a package written out of order would hide codes from them.
  std::vector<std::pair<uint32_t, int32_t>> sorted(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) sorted[size_t(i)] = {code_values_[i], code_word_ids_[i]};
  // Stable, so pairs with equal values keep the entry's order and the table comes out the same on
  // every load.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (int i = 0; i < n; ++i) {
    code_values_[i] = sorted[size_t(i)].first;
    code_word_ids_[i] = sorted[size_t(i)].second;
  }
  // Set last, so the search covers only pairs that are checked and sorted.
  loaded_pairs_ = n;
  return 0;
}

// Puts line k into slot k of the word or code array. For words it also records the line's first
// character with k, which is what get_word_ids searches.
int WordParser::load_text(const char* block, long length, int kind) {
  auto sort_pairs = [this] {
    std::sort(char_pairs_.begin(), char_pairs_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
  };
  const std::u16string units = u16util::utf16le_entry_text(block, length);
  if (units.empty()) {
    // Even an empty code dictionary has to trigger the sort, or character lookups would halve an
    // unordered list.
    if (kind == 1) sort_pairs();
    return 0;
  }
  char16_t* slots = kind == 0 ? words_ : codes_;
  const int slot_count = kind == 0 ? word_count_ : code_count_;
  const int width = kind == 0 ? WORD_MAX_LEN : WUBI_MAX_LEN;
  const char16_t* cursor = units.data();
  long remaining = long(units.size());
  char16_t buffer[kLineUnits];
  for (int k = 0; read_mem_line(cursor, remaining, buffer, kLineUnits); ++k) {
    // The buffer still holds the line ending. It must go before the width check, or a three-unit
    // word followed by a carriage return and line feed would count as five units and be refused.
    std::u16string line(buffer);
    trim(line);
    if (int(line.size()) > width) {
      if (kind == 1) {
        OCR_LOGE("[OCR][ERROR][%s:466]line.size() > WUBI_MAX_LEN");
      } else {
        OCR_LOGE("[OCR][ERROR][%s:455]line.size() > WORD_MAX_LEN");
      }
      return -1;
    }
    if (slots == nullptr || k >= slot_count) {
      OCR_LOGE("[OCR][ERROR][%s:448]dictionary line %d is beyond its %d slots", k, slot_count);
      return -1;
    }
    // No zero is written after the text; the cleared array supplies it when the line is shorter
    // than the slot.
    std::copy(line.begin(), line.end(), slots + int64_t(k) * width);
    // An empty line has code point -1, stored as 0xFFFFFFFF. That sorts last and lies above every
    // Unicode code point, so no character finds it.
    if (kind == 0) char_pairs_.emplace_back(uint32_t(u16util::u16char_to_codepoint(line)), uint32_t(k));
  }
  if (kind == 1) sort_pairs();
  return 0;
}

int WordParser::id_word(int word_id, std::u16string& out) {
  if (word_id < 0 || word_id >= word_count_ || words_ == nullptr) {
    OCR_LOGE("[OCR][ERROR][%s:175]id < 0 || id >= _id2word_map_line_num");
    return -1;
  }
  out += slot_text(words_ + int64_t(word_id) * WORD_MAX_LEN, WORD_MAX_LEN);
  return 0;
}

// Looks up each character through the sorted pairs. An unknown character ends the call with -1,
// and ids found before it stay in the vector.
int WordParser::get_word_ids(const std::u16string& text, std::vector<int>& ids) {
  u16util::UTF16LEIterationHelper it(text);
  for (std::u16string c = it.u16char(); !c.empty(); it.next(), c = it.u16char()) {
    const uint32_t key = uint32_t(u16util::u16char_to_codepoint(c));
    const int at = find_sorted(int(char_pairs_.size()), key, [this](int i) { return char_pairs_[size_t(i)].first; });
    if (at < 0) {
      OCR_LOGE("[OCR][ERROR][%s:203]word not found");
      return -1;
    }
    ids.push_back(int(char_pairs_[size_t(at)].second));
  }
  const int chars = u16util::u16char_count(text);
  // This compares the whole vector, so ids has to be empty on entry for the call to succeed.
  if (int(ids.size()) != chars) {
    OCR_LOGE("[OCR][ERROR][%s:212]word_ids.size() != u16char_count(u16str): %d != %d", int(ids.size()), chars);
    return -1;
  }
  return 0;
}

int WordParser::wubi_id_2_word_id(int code_value) {
  // Searched as unsigned, the order the table is sorted in; a code value above 2147483647 arrives
  // here as a negative int and converts back unchanged.
  const int at = find_sorted(loaded_pairs_, uint32_t(code_value), [this](int i) { return code_values_[i]; });
  return at < 0 ? -1 : code_word_ids_[at];
}

// A run of spaces separates only once: "ab  cd " looks up "ab" and "cd" and returns two flags. A
// leading space would look up an empty code and add a flag for it, which is why prepare_code trims
// first.
std::vector<bool> WordParser::wubi_code_to_word(std::u16string& codes, std::vector<std::u16string>& words) {
  std::vector<bool> flags;
  auto look_up = [&](std::u16string& code) {
    const int word = wubi_id_2_word_id(int(wubi_encode(code)));
    const bool found = word >= 0 && word < word_count_ && words_ != nullptr;
    if (found) words.push_back(slot_text(words_ + int64_t(word) * WORD_MAX_LEN, WORD_MAX_LEN));
    flags.push_back(found);
  };
  std::u16string code;
  bool after_space = false;
  for (char16_t u : codes) {
    if (u != u' ') {
      code.push_back(u);
      after_space = false;
      continue;
    }
    if (!after_space) {
      look_up(code);
      code.clear();
    }
    after_space = true;
  }
  // The last code has no space after it to trigger its lookup.
  if (!code.empty()) look_up(code);
  return flags;
}

unsigned int WordParser::wubi_encode(std::u16string& code) {
  if (version_ == 1) {
    // Reads up to eight units from the last to the first. Letters count 1 to 26 with weights 1,
    // 27, 729 and on; digits count 1 to 10 with weights from 27^5. Other units add nothing. The
    // arithmetic is modulo 2^32, which a third digit's weight of 27^7 already exceeds.
    const int length = std::min<int>(int(code.size()), 8);
    uint32_t sum = 0, letter_weight = 1, digit_weight = 27u * 27u * 27u * 27u * 27u;
    // Becomes the index of the leftmost digit, or stays the length when there is none.
    int n = length;
    for (int i = length - 1; i >= 0; --i) {
      const char16_t u = code[size_t(i)];
      if (u >= u'0' && u <= u'9') {
        sum += uint32_t(u - 47) * digit_weight;
        digit_weight *= 27u;
        n = i;
      } else if (u >= u'a' && u <= u'z') {
        sum += uint32_t(u - 96) * letter_weight;
        letter_weight *= 27u;
      }
    }
    // Codes with n below 5 get 5 - n further terms. For "ab" the letters give 2 + 27 = 29 and
    // leave the weight at 27^2, then 27^3, 27^4 and 27^5 are added, for 14900060.
    for (int r = 0; n <= 4 && r < 5 - n; ++r) {
      letter_weight *= 27u;
      sum += letter_weight;
    }
    return sum;
  }
  if (version_ == 0) {
    // Whole-number terms, so the sum is exact in 64 bits; the result wraps like the table's.
    const int size = int(code.size());
    // Only the last five units count, in base 26 with the last one lowest: "ab" gives 2 + 1 * 26 =
    // 28.
    const int length = std::min(size, 5);
    int64_t sum = 0, weight = 1;
    for (int k = 0; k < length; ++k, weight *= 26) sum += (int64_t(code[size_t(size - 1 - k)]) - 96) * weight;
    return uint32_t(uint64_t(sum));
  }
  // init refuses any other formula; one set some other way finds nothing rather than ending
  // the process.
  OCR_LOGE("[OCR][ERROR][%s:535]_wubi2word_map_version error: %d", version_);
  return 0;
}

// Does no range check: label 4 is slot 0, and decode_range must have accepted the label first.
std::u16string WordParser::code_text(int label) const {
  return slot_text(codes_ + int64_t(label - 4) * WUBI_MAX_LEN, WUBI_MAX_LEN);
}

// Blanks inside a token become spaces and those at its ends vanish: with "_" as the blank, "_new_"
// gives "new".
std::u16string WordParser::token_text(int label) const {
  std::u16string t = code_text(label);
  replace_str(t, blank_word_.c_str(), int(blank_word_.size()), u" ");
  trim(t);
  return t;
}

// Lower-casing is needed because the encoding gives values to small letters only. With "_" as the
// blank, "AB_cd_" becomes "ab cd", ready for wubi_code_to_word.
bool WordParser::prepare_code(std::u16string& pending) const {
  lower_c(pending);
  replace_str(pending, blank_word_.c_str(), int(blank_word_.size()), u" ");
  trim(pending);
  return !pending.empty();
}

// Sets the half-open range of labels to decode: after the last start label, up to the first end
// label. With sos_id 1 and eos_id 2, the ids 1, 7, 9, 2 give begin 1 and end 3. Without an end
// label the last label is left out, and a count of 0 gives an empty range.
int WordParser::decode_range(const int* ids, int count, int& begin, int& end) const {
  begin = 0;
  end = count - 1;
  if (count > 0 && ids == nullptr) {
    OCR_LOGE("[OCR][ERROR][%s:222]param is NULL");
    return -1;
  }
  for (int i = 0; i < count; ++i) {
    if (ids[i] == sos_id_) begin = i + 1;
    if (ids[i] == eos_id_) {
      end = i;
      break;
    }
  }
  // Every label that decoding reads must have a slot of the id-to-code dictionary.
  for (int i = begin; i < end; ++i) {
    const int id = ids[i];
    // Control labels are skipped by the decoders and read no slot, so only ids above eos_id_ are
    // checked.
    if (id > eos_id_ && (codes_ == nullptr || id - 4 < 0 || int64_t(id) - 4 >= code_count_)) {
      OCR_LOGE("[OCR][ERROR][%s:228]label %d has no slot among the %d codes", id, code_count_);
      return -1;
    }
  }
  return 0;
}

// Codes that find no word are dropped without an error, since the flags are not used here. After a
// failure, words may already hold what was decoded before it.
int WordParser::ids_wubi_word(int* ids, int count, std::vector<std::u16string>& words) {
  int begin = 0, end = 0;
  if (decode_range(ids, count, begin, end) != 0) return -1;
  std::u16string pending;
  auto flush = [&] {
    if (pending.empty()) return;
    if (prepare_code(pending)) wubi_code_to_word(pending, words);
    pending.clear();
  };
  for (int i = begin; i < end; ++i) {
    const int id = ids[i];
    if (id < 0) {
      OCR_LOGE("[OCR][ERROR][%s:234]id < 0 error");
      return -1;
    }
    if (id <= eos_id_) continue;
    if (id <= beg_) {
      pending += code_text(id);
      continue;
    }
    // The codes before the token must be resolved first, or the words would leave label order.
    flush();
    words.push_back(token_text(id));
  }
  flush();
  return 0;
}

int WordParser::ids_wubi_word_line_id(int* ids, int count, std::vector<std::u16string>& words, int* line_ids,
                                      std::vector<int>& word_line_ids) {
  int begin = 0, end = 0;
  if (decode_range(ids, count, begin, end) != 0) return -1;
  if (count > 0 && line_ids == nullptr) {
    OCR_LOGE("[OCR][ERROR][%s:222]param is NULL");
    return -1;
  }
  std::u16string pending;
  // One rounded line per code already closed; line_sum and symbols belong to the code still being
  // collected.
  std::vector<int> cache;
  int64_t line_sum = 0;
  int symbols = 0;
  // Looks up the pending codes and gives each resolved one the line of its code; false when
  // the codes and their lines disagree.
  auto resolve = [&](bool at_end) {
    if (pending.empty()) return true;
    if (prepare_code(pending)) {
      // No later symbol closes the last code, so its line is added here, before the counts are
      // compared.
      cache.push_back(rounded(line_sum, symbols));
      const std::vector<bool> flags = wubi_code_to_word(pending, words);
      if (flags.size() != cache.size()) {
        if (at_end) {
          OCR_LOGE("[OCR][ERROR][%s:378]valid_flag.size() != line_id_tmp_cache.size(), %d != %d", int(flags.size()),
                   int(cache.size()));
        } else {
          OCR_LOGE("[OCR][ERROR][%s:336]valid_flag.size() != line_id_tmp_cache.size(), %d != %d", int(flags.size()),
                   int(cache.size()));
        }
        return false;
      }
      // A code without a word gets no line either, which keeps word_line_ids in step with words.
      for (size_t k = 0; k < flags.size(); ++k)
        if (flags[k]) word_line_ids.push_back(cache[k]);
    }
    pending.clear();
    cache.clear();
    line_sum = 0;
    symbols = 0;
    return true;
  };
  for (int i = begin; i < end; ++i) {
    const int id = ids[i];
    if (id < 0) {
      OCR_LOGE("[OCR][ERROR][%s:287]id < 0 error");
      return -1;
    }
    if (id <= eos_id_) continue;
    if (id <= beg_) {
      const std::u16string t = code_text(id);
      // A bare blank separates codes but belongs to none, so its line is left out of the averages.
      if (t == blank_word_) {
        pending += t;
        continue;
      }
      const bool starts_code = (!t.empty() && !blank_word_.empty() && t[0] == blank_word_[0]) ||
                               (!pending.empty() && !blank_word_.empty() && pending.back() == blank_word_[0]);
      if (starts_code && symbols > 0) {
        cache.push_back(rounded(line_sum, symbols));
        line_sum = 0;
        symbols = 0;
      }
      line_sum += line_ids[i];
      symbols += 1;
      pending += t;
      continue;
    }
    if (!resolve(false)) return -1;
    words.push_back(token_text(id));
    // Usually the sums are zero by now and this is the token's own line. Symbols with empty text
    // leave nothing pending, so resolve returns early and their lines join this average.
    word_line_ids.push_back(rounded(line_sum + line_ids[i], symbols + 1));
    line_sum = 0;
    symbols = 0;
  }
  return resolve(true) ? 0 : -1;
}

void WordParser::lower_c(std::u16string& s) {
  for (char16_t& u : s)
    if (u >= u'A' && u <= u'Z') u = char16_t(u - u'A' + u'a');
}

void WordParser::replace_str(std::u16string& s, const char16_t* from, int from_length, const char16_t* to) {
  // An empty pattern would match everywhere and the loop would not end, so it leaves the text
  // alone. This is also how a blank mode without a symbol passes through.
  if (from == nullptr || to == nullptr || from[0] == 0 || from_length <= 0) return;
  const std::u16string pattern(from);
  const std::u16string replacement(to);
  // Searching again from the start is what merges runs a replacement creates; when the
  // replacement holds the pattern itself that would never end, so the search moves past it.
  const bool resumes_after = replacement.find(pattern) != std::u16string::npos;
  size_t from_index = 0;
  for (size_t at; (at = s.find(pattern, from_index)) != std::u16string::npos;) {
    // Removes from_length units, but never more than the text has left.
    s.replace(at, std::min<size_t>(size_t(from_length), s.size() - at), replacement);
    from_index = resumes_after ? at + replacement.size() : 0;
  }
}

void WordParser::trim(std::u16string& s) { u16util::trim(s, u" \t\r\n"); }

int WordParser::read_mem_line(const char16_t*& cursor, long& remaining, char16_t* dst, int capacity) {
  return u16util::read_mem_line(cursor, remaining, dst, capacity);
}

bool WordParser::is_special_word(std::u16string& s) { return !s.empty() && s[0] >= 0xD800 && s[0] <= 0xDBFF; }

}  // namespace ocr_engine
