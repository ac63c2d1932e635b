#include "platform/rtcbase/async_resolver.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>

#include "platform/rtcbase/tests/wait_for.h"
#include "platform/rtcbase/thread.h"

namespace rtc {
namespace {

using testing::WaitFor;

struct Answers : sigslot::has_slots {
  explicit Answers(Thread* thread) : thread(thread) {}
  void OnDone(AsyncResolverInterface* resolver) {
    on_its_thread = thread->IsCurrent();
    error = resolver->GetError();
    found = resolver->GetResolvedAddress(AF_INET, &address);
    ++done;
  }
  Thread* thread;
  bool on_its_thread = false;
  int error = -1;
  bool found = false;
  SocketAddress address;
  std::atomic<int> done{0};
};

TEST(AsyncResolverTest, AnswersOnTheThreadThatAsked) {
  auto thread = Thread::Create();
  ASSERT_TRUE(thread->Start());
  struct Case {
    const char* host;
    bool found;
    const char* address;
  };
  // Names of the local hosts file and IP texts only: nothing asks a name server.
  const Case cases[] = {
      {"localhost", true, "127.0.0.1:5000"},
      {"10.1.2.3", true, "10.1.2.3:5000"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    Answers answers(thread.get());
    AsyncResolverInterface* resolver = nullptr;
    thread->Invoke([&] {
      resolver = new AsyncResolver();
      resolver->SignalDone.connect(&answers, &Answers::OnDone);
      resolver->Start(SocketAddress(c.host, 5000));
    });
    ASSERT_TRUE(WaitFor([&] { return answers.done == 1; }));
    EXPECT_TRUE(answers.on_its_thread);
    EXPECT_EQ(answers.found, c.found);
    EXPECT_EQ(answers.error == 0, c.found);
    if (c.found) EXPECT_EQ(answers.address.ToString(), c.address);
    thread->Invoke([&] { resolver->Destroy(false); });
  }
  thread->Stop();
}

TEST(AsyncResolverTest, ADestroyedResolverIsToldNothingAndNeedsAThread) {
  auto thread = Thread::Create();
  ASSERT_TRUE(thread->Start());
  Answers answers(thread.get());
  for (const bool wait : {false, true}) {
    thread->Invoke([&] {
      auto* resolver = new AsyncResolver();
      resolver->SignalDone.connect(&answers, &Answers::OnDone);
      resolver->Start(SocketAddress("localhost", 1));
      resolver->Destroy(wait);
    });
  }
  // The waited-for lookup is over: whatever it left on the thread has run, and told nobody.
  // The other may end later; it posts nothing either.
  thread->Invoke([] {});
  EXPECT_EQ(answers.done, 0);
  thread->Stop();

  // Off an rtc::Thread there is nobody to answer: the start fails.
  auto* orphan = new AsyncResolver();
  orphan->Start(SocketAddress("localhost", 1));
  EXPECT_EQ(orphan->GetError(), EINVAL);
  orphan->Destroy(true);
}

}  // namespace
}  // namespace rtc
