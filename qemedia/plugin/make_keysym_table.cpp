// Writes the key encoder's Unicode-to-keysym table: the reverse of the X
// Window System's keysym-to-Unicode correspondence for the legacy keysym
// ranges, read from libX11, which carries it for exactly these ranges (its
// UTF-8 lookup uses it). keysymdef.h is no source for it: it names several of
// these ranges' letters only by their Unicode keysyms.
//
// Where several keysyms stand for one code point, the lowest wins. Code points
// below 0x100 are left out: a Latin-1 character is its own keysym and a
// control character has none.
//
// Usage: make_keysym_table OUTPUT. Output: sorted {code point, keysym} pairs
// as a C++ initialiser.
#include <cstdint>
#include <cstdio>
#include <map>

// Exported by libX11 without a public declaration; KeySym is an unsigned long.
extern "C" unsigned int KeySymToUcs4(unsigned long keysym);

namespace {

constexpr std::pair<uint32_t, uint32_t> kLegacyRanges[] = {
    {0x1A1, 0x1FF},   {0x2A1, 0x2FE},   {0x3A2, 0x3FE},   {0x4A1, 0x4DF},   {0x590, 0x5FE},
    {0x680, 0x6FF},   {0x7A1, 0x7F9},   {0x8A4, 0x8FE},   {0x9DF, 0x9F8},   {0xAA1, 0xAFE},
    {0xCDF, 0xCFA},   {0xDA1, 0xDF9},   {0xEA0, 0xEFF},   {0x12A1, 0x12FE}, {0x13BC, 0x13BE},
    {0x14A1, 0x14FF}, {0x15D0, 0x15F6}, {0x16A0, 0x16F6}, {0x1E9F, 0x1EFF}, {0x20A0, 0x20AC},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  std::map<uint32_t, uint32_t> table;  // code point -> keysym
  for (const auto& [first, last] : kLegacyRanges) {
    for (uint32_t keysym = first; keysym <= last; ++keysym) {
      const uint32_t cp = KeySymToUcs4(keysym);
      if (cp < 0x100) continue;   // also the keysyms without a character (0)
      table.emplace(cp, keysym);  // ranges ascend, so the first keysym seen is the lowest
    }
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(
      out, "// Generated from libX11's keysym-to-Unicode correspondence by make_keysym_table.\n");
  for (const auto& [cp, keysym] : table) std::fprintf(out, "{0x%04X, 0x%04X},\n", cp, keysym);
  const bool written = std::ferror(out) == 0;
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
