#pragma once
// The reporter of this system: turns a caught error into the host's crash
// report.
#include <string>
#include <vector>

#include "app/services/front_exception_catcher.h"

class FXCReporterCustom : public FXCErrorReporter {
 public:
  QCoro::Task<std::optional<bool>> reportException(FXCExceptionData data,
                                                   FXCReportContext context) override;
  std::string name() const override { return "FXCReporterCustom"; }

  // One line per frame of a stack text, "location in member". Lines of the
  // form "#n member (location)" are frames; other lines are skipped.
  static std::vector<std::string> frames(const std::optional<std::string>& stack);
};
