#pragma once
// The files the fixture scripts (tests/fixtures/) write into the build tree
// when the tests are built.
#include <string>
#include <vector>

#include "areffect/filters/tests/reference/sampling.h"

namespace ae_reference {

// The path of a fixture file, `name` relative to the fixtures folder.
std::string fixture_path(const std::string& name);
// The file's bytes; empty when it cannot be read.
std::vector<unsigned char> fixture_bytes(const std::string& name);
// The picture decoded as RGBA, its top row first as the file stores it (and
// as a texture uploaded from the file holds it); 0 × 0 when it cannot be read.
Picture fixture_picture(const std::string& name);

}  // namespace ae_reference
