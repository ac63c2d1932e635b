#pragma once
// BKPPTController: drives the presentation application of this computer
// (Keynote or PowerPoint) for the slide-show remote by running script texts
// through the system's scripting service. It keeps nothing between calls:
// every question runs its scripts afresh, and a script's error only makes the
// answer false (or the slide counts empty). Calls block while scripts run.
#include <optional>
#include <string>
#include <vector>

#include "platform/defaults/property_list.h"

namespace casting {

class BKPPTController {
 public:
  using Counts = std::vector<std::string>;  // [0] slides, [1] the current one (from 1)

  static BKPPTController& shared();

  // Keynote first, then PowerPoint.
  bool isDocumentExist();
  bool isPlaying();
  bool runSlide();
  bool runCurrentSlide();
  bool exitSlide();
  bool nextSlide();
  bool prevSlide();
  std::optional<Counts> countOfSlides();

  bool isProcessExistK();
  bool isDocumentExistK();
  bool isPlayingK();
  bool runSlideK();
  bool runCurrentSlideK();
  bool exitSlideK();
  bool nextSlideK();
  bool prevSlideK();
  Counts countOfSlidesK();

  bool isProcessExistP();
  bool isDocumentExistP();
  bool isPlayingP();
  bool runSlideP();
  bool runCurrentSlideP();
  bool exitSlideP();
  bool nextSlideP();
  bool prevSlideP();
  Counts countOfSlidesP();

  // The script's result, none (logged) on error.
  std::optional<defaults::Value> executeAppleScript(const std::string& source);
};

// The texts the controller runs.
namespace ppt_scripts {
extern const char* const kIsProcessExistK;
extern const char* const kIsDocumentExistK;
extern const char* const kIsPlayingK;
extern const char* const kRunSlideK;
extern const char* const kRunCurrentSlideK;
extern const char* const kCountOfSlidesK;
extern const char* const kExitSlideK;
extern const char* const kNextSlideK;
extern const char* const kPrevSlideK;
extern const char* const kIsProcessExistP;
extern const char* const kIsDocumentExistP;
extern const char* const kIsPlayingP;
extern const char* const kRunSlideP;
extern const char* const kRunCurrentSlideP;
extern const char* const kCountOfSlidesP;
extern const char* const kExitSlideP;
extern const char* const kNextSlideP;
extern const char* const kPrevSlideP;
}  // namespace ppt_scripts

}  // namespace casting
