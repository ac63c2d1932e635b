#pragma once
// The landmark layout of the cascaded tracker: 150 points from the landmark
// network, 190 once the eye refiners add 20 per eye. Read-only after load.

#include <map>
#include <vector>

// The parts of the face in the 150-point layout; every index once.
extern const std::vector<std::vector<int>> componets_idx_150;
// The same eight, then the 20 points each eye refiner adds.
extern const std::vector<std::vector<int>> componets_idx_190;
// Per eye, the first 16 points of its component: entry 0 to 8 is the eye's
// axis, entries j and 16 - j face each other.
extern const std::vector<std::vector<int>> eye_indexs_150;
// Per eye, refiner output point -> landmark index in the 190-point layout.
extern const std::vector<std::map<int, int>> map_eye_to_face_190;
// The mouth: components 6 and 7; entries 0 and 12 are its axis.
extern const std::vector<int> mouth_indexs_150;
// Mouth refiner output point -> landmark index.
extern const std::vector<std::map<int, int>> map_mouth_to_face_150;
