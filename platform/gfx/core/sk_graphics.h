#pragma once
// Process set-up hooks. Nothing needs global initialisation here, so they do nothing.
class SkGraphics {
 public:
  static void Init() {}
};

class SkTaskGroup {
 public:
  // Work runs on the caller's thread; the enabler exists so start-up code reads the same.
  class Enabler {
   public:
    explicit Enabler(int threads = -1) { (void)threads; }
  };
};
