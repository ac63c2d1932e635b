/*
 * Checks the exact JSON that toasts, dialogs and permission requests send to a scripted host, and
 * how its answers turn into results. Toasts return without waiting, dialogs and permissions give a
 * future that completes when the clock is flushed. An unusable answer is an error for a dialog but
 * a refusal for a permission.
 */
#include "app/services/toast_util.h"

#include "app/services/tests/services_fixture.h"

namespace {

class ToastUtilTest : public ServicesTest {};

TEST_F(ToastUtilTest, ToastsAskTheHostWithoutWaiting) {
  // The host fails each toast, yet the uncaught list must stay empty at the end: a failed toast
  // does not surface as an error.
  host.failHostEvent("show_native_toast", "E", "no window");
  ToastUtil::showNativeToast("a");
  ToastUtil::show("b");
  ToastUtil::showToast("c", true);
  clock.flush();
  const auto sent = host.sentMessages("show_native_toast");
  ASSERT_EQ(sent.size(), 3u);
  // Compared as text, so key order and the defaults used for a bare message are fixed too.
  EXPECT_EQ(*sent[0].params,
            R"({"message":"a","isToMainWinow":false,"sharingNone":false,"toastTime":3,)"
            R"("atTopPoi":true,"maxToastLength":240,"yOffset":0})");
  // show() differs in its offset of -1, and the second argument of showToast() sets the window
  // flag.
  EXPECT_NE(sent[1].params->find(R"("yOffset":-1)"), std::string::npos);
  EXPECT_NE(sent[2].params->find(R"("isToMainWinow":true)"), std::string::npos);
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(ToastUtilTest, DialogsGiveThePressedButton) {
  struct Case {
    Value answer;
    int64_t result;
  };
  // Both integer widths are read as a button index, and a null answer becomes -1.
  const Case cases[] = {{Value(int64_t{1}), 1}, {Value(int32_t{0}), 0}, {Value(), -1}};
  for (const auto& c : cases) {
    host.clearSent();
    host.answerHostEvent("event_show_native_dialog", c.answer);
    host.answerHostEvent("event_dismiss_native_dialog", c.answer);
    auto shown = engine::toFuture(DialogUtils::showButtonNaiveDialog({"取消", "确定"}, "c", "t"));
    auto keyed = engine::toFuture(DialogUtils::showButtonNaiveDialog({"x"}, "c", "t", "k", true));
    auto dismissed = engine::toFuture(DialogUtils::dismissNativeDailog());
    clock.flush();
    EXPECT_EQ(shown.get(), c.result);
    EXPECT_EQ(dismissed.get(), c.result);
    const auto sent = host.sentMessages("event_show_native_dialog");
    // Without a key the dialog_key entry is left out altogether. The call with "k" and true adds
    // it and turns cancel_able on.
    EXPECT_EQ(*sent[0].params,
              R"({"title":"t","content":"c","buttons":["取消","确定"],"cancel_able":false})");
    EXPECT_EQ(*sent[1].params,
              R"({"title":"t","content":"c","buttons":["x"],"cancel_able":true,"dialog_key":"k"})");
    EXPECT_EQ(*host.sentMessages("event_dismiss_native_dialog")[0].params,
              R"({"dialog_key":"waiting_room_net_check"})");
  }
  // A text is not converted, even if it reads as a number: the call throws instead of giving 1 or
  // -1.
  host.answerHostEvent("event_show_native_dialog", Value("1"));
  auto bad = engine::toFuture(DialogUtils::showButtonNaiveDialog({}, "", ""));
  clock.flush();
  EXPECT_THROW(bad.get(), HostAnswerTypeError);
}

TEST_F(ToastUtilTest, PermissionsAreTruthValuesOrFalse) {
  struct Case {
    bool capture;
    Value answer;
    bool granted;
  };
  // Only a real true grants. The text "yes" and null both count as a refusal, without an error.
  const Case cases[] = {{true, Value(true), true}, {false, Value(false), false},
                        {true, Value("yes"), false}, {false, Value(), false}};
  for (const auto& c : cases) {
    host.clearSent();
    host.answerHostEvent("permission_manager_event", c.answer);
    auto f = engine::toFuture(c.capture ? PermissionUtil::requestCapturePermissionWithTips()
                                        : PermissionUtil::requestRecordPermissionWithTips());
    clock.flush();
    EXPECT_EQ(f.get(), c.granted);
    EXPECT_EQ(*host.sentMessages("permission_manager_event")[0].params,
              c.capture ? R"({"actionIndex":3,"showGuide":true})"
                        : R"({"actionIndex":1,"showGuide":true})");
    // The log shows the host's answer as it came, so a refusal by null can be told from one by
    // false.
    EXPECT_EQ(logLines().back(),
              "[PermissionUtil]--actionType:ZelkPermissionAction." +
                  std::string(c.capture ? "requestCapture" : "requestRecord") +
                  " showGuide:true result:" + hostValueText(c.answer));
  }
}

TEST_F(ToastUtilTest, TheNetworkPermissionIsGrantedAtOnceWithoutAskingTheHost) {
  for (const std::string key : {"voip_pstn", ""}) {
    auto f = engine::toFuture(PermissionUtil::requestNetworkPermission(key));
    ASSERT_TRUE(f.isCompleted()) << key;
    EXPECT_TRUE(f.get()) << key;
  }
  // Flushing before the check gives a request that was started but not awaited the chance to reach
  // the host and be seen.
  clock.flush();
  EXPECT_TRUE(host.sentMessages("permission_manager_event").empty());
}

}  // namespace
