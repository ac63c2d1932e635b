#pragma once
// A page's word to the host that it is up: "page_ready" once its first frame
// is drawn, not before it, and not again when the page is shown again.
#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "app/services/testing/host_api_script.h"

namespace app_testing {

// Shows `window` and runs `settle` (which draws its frame and runs what that
// queues): the host hears one "page_ready" with `params` after the frame and
// none before. With `showAgain`, hiding and showing the window adds none.
inline void expectReadyOnceAfterFirstFrame(const HostApiScript& host, QWidget& window,
                                           const std::string& params,
                                           const std::function<void()>& settle,
                                           bool showAgain = true) {
  window.show();
  EXPECT_TRUE(host.sentMessages("page_ready").empty()) << "not before the first frame";
  settle();
  const auto ready = host.sentMessages("page_ready");
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(ready[0].params, std::optional<std::string>(params));
  if (!showAgain) return;
  window.hide();
  window.show();
  settle();
  EXPECT_EQ(host.sentMessages("page_ready").size(), 1u) << "once";
}

}  // namespace app_testing
