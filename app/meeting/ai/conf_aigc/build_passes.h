#pragma once
// Runs a view's build so that a state change made while building (a reset,
// the end of an animation that could not load) asks for one more pass
// instead of building inside the one under way.
#include <utility>

class BuildPasses {
 public:
  template <typename Build>
  void run(Build&& build) {
    if (building_) {
      again_ = true;
      return;
    }
    building_ = true;
    do {
      again_ = false;
      build();
    } while (again_);
    building_ = false;
  }

 private:
  bool building_ = false;
  bool again_ = false;
};
