// One entry of a valid dictionary package from the input (the first byte picks the
// configuration, a dictionary, the code table or the formula dictionary; the rest is the
// entry), through the word parser's and the formula dictionary's loading; a parser that loads
// then decodes label sequences, codes and text made of the same bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rezizodivi/ocr_engine/config_parser.h"
#include "rezizodivi/ocr_engine/formula_detecter.h"
#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/ocr_engine/tests/package_writer.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"
#include "rezizodivi/ocr_engine/word_parser.h"

namespace {

std::string pairTable(const std::vector<std::pair<uint32_t, int32_t>>& pairs) {
  const int32_t n = int32_t(pairs.size());
  std::string out(reinterpret_cast<const char*>(&n), 4);
  for (const auto& [value, word] : pairs) {
    out.append(reinterpret_cast<const char*>(&value), 4);
    out.append(reinterpret_cast<const char*>(&word), 4);
  }
  return out;
}

std::u16string unitsOf(const uint8_t* data, size_t size) {
  std::u16string out(size / 2, u'\0');
  std::memcpy(out.data(), data, out.size() * 2);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ocr_engine::ocr_log_set_level(0);
  if (size < 1) return 0;
  const int which = data[0] % 5;
  const std::string entry(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<ocrtest::PackageEntry> entries = {
      {"config",
       "[WORDPARSER]\nid_to_word_dict = words\nid_to_word_dict_line_num = 6\nid_to_wubi_dict = codes\n"
       "id_to_wubi_dict_line_num = 12\nwubi_to_word_dict = pairs\nwubi_to_word_dict_line_num = 4\n"
       "beg = 10\nsos_id = 2\neos_id = 3\n[END]\n[FORMULA_DETECTER]\ndict_name = fdict\n[END]\n"},
      {"words", ocrtest::utf16Entry(u"你\n好\nabc\n\n\U0001F600\n")},
      {"codes", ocrtest::utf16Entry(u"a\nb\nc\nx\ny\n_\nX\n_\nA_B\n")},
      {"pairs", pairTable({{14898545u, 2}, {14900060u, 1}, {14900761u, 0}, {14900777u, -1}})},
      {"fdict", ocrtest::utf16Entry(u"x\n+\n\n\\frac\n")}};
  entries[size_t(which)].data = entry;
  const std::string bytes = ocrtest::writePackage(entries);
  ocr_engine::PkgResourceParser package;
  if (package.init(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 0) return 0;

  ocr_engine::FormulaDetecter formula;
  formula.load_dict(&package, "fdict");

  // A configuration may name line counts whose tables are larger than the fuzzer's memory;
  // the parser allocates them as named, so such an input tests only the allocator.
  if (which == 0) {
    long length = 0;
    const char* text = package.get_buff_by_tag("config", length);
    ocr_engine::ConfigParser config;
    if (text != nullptr && config.init(text, length, "WORDPARSER") == 0) {
      for (const char* key : {"id_to_word_dict_line_num", "id_to_wubi_dict_line_num",
                              "wubi_to_word_dict_line_num"}) {
        int count = 0;
        if (config.get_value(key, count) == 0 && count > (1 << 20)) return 0;
      }
    }
  }
  ocr_engine::WordParser parser;
  if (parser.init(&package) != 0) return 0;
  // Labels and their lines from the bytes: negatives, controls, codes, tokens and labels past
  // the code slots all occur.
  std::vector<int> ids, lines;
  for (size_t i = 1; i < size; ++i) {
    ids.push_back(int(int8_t(data[i])) % 20);
    lines.push_back(int(data[i] >> 4));
  }
  std::vector<std::u16string> words;
  parser.ids_wubi_word(ids.data(), int(ids.size()), words);
  words.clear();
  std::vector<int> word_lines;
  parser.ids_wubi_word_line_id(ids.data(), int(ids.size()), words, lines.data(), word_lines);
  std::u16string text = unitsOf(data + 1, size - 1);
  std::vector<int> word_ids;
  parser.get_word_ids(text, word_ids);
  parser.wubi_encode(text);
  parser.wubi_code_to_word(text, words);
  std::u16string out;
  for (int id : ids) parser.id_word(id, out);
  return 0;
}
