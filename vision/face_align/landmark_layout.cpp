/*
 * Holds the index tables that tie network output points to landmark numbers and group the
 * landmarks into parts of the face. The lists in the unnamed namespace are the single source, and
 * the exported tables are copied or joined from them. They are built during static initialisation,
 * from top to bottom, so a table must stay below the lists it reads, and static initialisers of
 * other source files cannot count on finding them filled.
 */
#include "vision/face_align/landmark_layout.h"

#include <cstddef>

namespace {

const std::vector<int> kContour = {0, 72, 1, 73, 2,  74, 3,  75, 4,  76, 5,  77, 6,
                                   78, 7, 79, 8, 80, 9, 81, 10, 82, 11, 83, 12};
const std::vector<int> kFirstBrow = {84, 23, 24, 25, 85, 26, 27, 28, 29, 22};
const std::vector<int> kSecondBrow = {86, 40, 41, 42, 87, 43, 44, 45, 46, 39};
// The first 16 entries go round the eye, and entries j and 16 - j face each other: entry 4 is
// landmark 15 and entry 12 is landmark 19. The last three lie outside that ring.
const std::vector<int> kFirstEye = {13, 88, 14, 89, 15, 90, 16, 91, 17, 92,
                                    18, 93, 19, 94, 20, 95, 96, 21, 97};
const std::vector<int> kSecondEye = {30, 98,  31, 99,  32, 100, 33, 101, 34, 102,
                                     35, 103, 36, 104, 37, 105, 106, 38, 107};
const std::vector<int> kNose = {47, 48,  49,  50, 111, 51, 112, 115, 57, 110,
                                109, 108, 56, 55, 54, 53, 114, 52,  113};
const std::vector<int> kMouthFirst = {58, 118, 119, 59, 120, 121, 60, 122, 123, 61, 124, 125,
                                      62, 126, 127, 63, 128, 129, 64, 130, 131, 65, 132, 133};
// Entries j and 24 - j are the pairs that mouth_thresolding merges, such as 66 at entry 3 and 71
// at entry 21.
const std::vector<int> kMouthSecond = {116, 134, 135, 66, 136, 137, 67, 138, 139, 68, 140, 141,
                                       117, 142, 143, 69, 144, 145, 70, 146, 147, 71, 148, 149};
// Leaves out the last three entries of an eye component, which have no facing partner.
constexpr int kEyeEntries = 16;
constexpr int kAddedPerEye = 20;

std::vector<int> ascending(int first, int count) {
  std::vector<int> out(count);
  for (int i = 0; i < count; ++i) out[i] = first + i;
  return out;
}

// Numbers the 19 component entries as keys 0 to 18 and the added points as keys 19 to 38. For the
// first eye, key 4 gives 15, key 19 gives 150 and key 38 gives 169.
std::map<int, int> eye_map(const std::vector<int>& component, int first_added) {
  std::map<int, int> map;
  int key = 0;
  for (int index : component) map[key++] = index;
  for (int index : ascending(first_added, kAddedPerEye)) map[key++] = index;
  return map;
}

std::vector<int> mouth() {
  std::vector<int> out = kMouthFirst;
  out.insert(out.end(), kMouthSecond.begin(), kMouthSecond.end());
  return out;
}

}  // namespace

// Defined in the order they are built.
const std::vector<std::vector<int>> eye_indexs_150 = {
    std::vector<int>(kFirstEye.begin(), kFirstEye.begin() + kEyeEntries),
    std::vector<int>(kSecondEye.begin(), kSecondEye.begin() + kEyeEntries)};

const std::vector<std::map<int, int>> map_eye_to_face_190 = {eye_map(kFirstEye, 150),
                                                             eye_map(kSecondEye, 170)};

const std::vector<int> mouth_indexs_150 = mouth();

// A vector of one map, so callers read element 0; key 24 is the first entry of the second mouth
// list, landmark 116.
const std::vector<std::map<int, int>> map_mouth_to_face_150 = [] {
  std::map<int, int> map;
  const std::vector<int> points = mouth();
  for (std::size_t i = 0; i < points.size(); ++i) map[static_cast<int>(i)] = points[i];
  return std::vector<std::map<int, int>>{map};
}();

const std::vector<std::vector<int>> componets_idx_150 = {
    kContour, kFirstBrow, kSecondBrow, kFirstEye, kSecondEye, kNose, kMouthFirst, kMouthSecond};

// The added points must stay at positions 8 and 9, because landmark_smoothing picks its faster
// decay by those positions.
const std::vector<std::vector<int>> componets_idx_190 = {
    kContour, kFirstBrow,   kSecondBrow,  kFirstEye,           kSecondEye,
    kNose,    kMouthFirst,  kMouthSecond, ascending(150, kAddedPerEye), ascending(170, kAddedPerEye)};
