#pragma once
// A driver that keeps a board busy with generated traffic through the public interface only:
// freehand strokes, harmonic curves, shapes, page switches, or whole sessions made and
// destroyed. One run at a time, on a thread of its own, until stop.
#include <string>

#include "rezizodivi/api/rezizodivi.h"

class REZIZODIVI_EXPORT RezizodiviTestSuite {
 public:
  // magnitude: how many gestures go between two clears (page resets, recreations); at least 1.
  RezizodiviTestSuite(int magnitude, int reserved1, int reserved2, int width, int height,
                      rodezi::RezizOdivi* rezizodivi, rodezi::WindowEventDelegator* delegator);
  ~RezizodiviTestSuite();

  // Each returns at once; a run still held is stopped first.
  void startSuite1();
  void startSuite2();
  void startSuite3();
  void startSuiteSlide();
  // Makes its own sessions from the configuration's session text and attaches them to window.
  void startSuiteInstance(std::string config, void* window);

  void testSuite1();
  void testSuite2();
  void testSuite3();
  void testSuiteSlide();
  void testSuiteInstance(std::string config, void* window);

  // Ends the run after the gesture in progress and waits for it.
  void stop();

  int magnitude;
  int reserved1;
  int reserved2;
  int width;
  int height;
  rodezi::RezizOdivi* rezizodivi;
  rodezi::WindowEventDelegator* delegator;
};
