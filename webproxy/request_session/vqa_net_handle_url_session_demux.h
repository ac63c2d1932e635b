#pragma once
// One URL session shared by many clients: each data task has a delegate of
// its own, and the demultiplexer, the session's one delegate, forwards each
// callback of a task to that task's delegate, either on the session's
// delegate queue or on the thread that asked for the task. Callbacks a
// delegate does not implement get the platform's default answer.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "platform/urlsession/url_session.h"

namespace webproxy {

using urlsession::TaskPtr;
using DemuxDelegatePtr = std::shared_ptr<urlsession::URLSessionDataDelegate>;

class QZPGlobalURLSessionDemuxTaskInfo : public std::enable_shared_from_this<QZPGlobalURLSessionDemuxTaskInfo> {
 public:
  // Takes the calling thread's run loop as the client thread.
  QZPGlobalURLSessionDemuxTaskInfo(TaskPtr task, DemuxDelegatePtr delegate, std::vector<std::string> modes,
                                   bool needDispatch);

  // Runs `block` on the client thread in `modes`, without waiting.
  void performBlock(std::function<void()> block);
  void performBlockOnClientThread(const std::function<void()>& block);
  void invalidate();

  const TaskPtr& task() const { return task_; }
  DemuxDelegatePtr delegate() const;
  void setDelegate(DemuxDelegatePtr delegate);
  std::shared_ptr<foundation::RunLoop> thread() const;
  void setThread(std::shared_ptr<foundation::RunLoop> thread);
  const std::vector<std::string>& modes() const { return modes_; }
  bool needDispatch() const;
  void setNeedDispatch(bool needDispatch);

 private:
  mutable std::mutex mutex_;
  bool needDispatch_;
  const TaskPtr task_;
  DemuxDelegatePtr delegate_;
  std::shared_ptr<foundation::RunLoop> thread_;
  const std::vector<std::string> modes_;
};
using TaskInfoPtr = std::shared_ptr<QZPGlobalURLSessionDemuxTaskInfo>;

class VQANetHandleURLSessionDemux : public urlsession::URLSessionDataDelegate,
                                    public std::enable_shared_from_this<VQANetHandleURLSessionDemux> {
 public:
  using Configuration = urlsession::URLSessionConfiguration;

  // Delegate queue of width 1, "VQANetHandleURLSessionDemux".
  static std::shared_ptr<VQANetHandleURLSessionDemux> init();
  static std::shared_ptr<VQANetHandleURLSessionDemux> initWithConfiguration(std::optional<Configuration> configuration);
  // Width 10, "QZPSchemeHandleURLSessionDemux".
  static std::shared_ptr<VQANetHandleURLSessionDemux> initWithConfigurationScheme(std::optional<Configuration> configuration);
  // The main operation queue; no queue of its own.
  static std::shared_ptr<VQANetHandleURLSessionDemux> initWithConfigurationSchemeOnMainThread(
      std::optional<Configuration> configuration);
  // Class set-up, once per process; the initialisers run it.
  static void initialize();

  TaskPtr dataTaskWithRequest(const urlsession::URLRequest& request, DemuxDelegatePtr delegate,
                              const std::vector<std::string>& modes);
  // Made, not resumed; null for a request without URL.
  TaskPtr dataTaskWithRequest(const urlsession::URLRequest& request, DemuxDelegatePtr delegate,
                              const std::vector<std::string>& modes, bool needDispatch);
  TaskInfoPtr taskInfoForTask(const TaskPtr& task) const;

  const Configuration& configuration() const { return configuration_; }
  const std::shared_ptr<urlsession::URLSession>& session() const { return session_; }
  std::vector<std::string> userTrustDomainList() const;
  void setUserTrustDomainList(std::vector<std::string> list);
  size_t taskCount() const;
  // Null for the main-queue variant.
  const std::shared_ptr<foundation::OperationQueue>& sessionDelegateQueue() const { return sessionDelegateQueue_; }

  static void setProtocolClasses(std::vector<std::shared_ptr<urlsession::URLProtocolClass>> classes);
  static std::vector<std::shared_ptr<urlsession::URLProtocolClass>> protocolClasses();
  // The private function's name, kept as Base64 text.
  static const std::string& wkGetRequestPriority();
  // 0, 0.25, 0.5, 0.75 or 1; 0.5 without the private function.
  static float getPriority(const urlsession::URLRequest& request);
  // Whether the class set-up found the session's private upgrade message.
  static bool forwardsSchemeUpgrades();

  // The session's callbacks.
  bool respondsToMessage(urlsession::DelegateMessage message) const override;
  void willPerformHTTPRedirection(urlsession::URLSession&, const TaskPtr&, std::shared_ptr<const foundation::HTTPURLResponse>,
                                  const urlsession::URLRequest& proposed, urlsession::RequestCompletion completion) override;
  void didReceiveChallenge(urlsession::URLSession&, const TaskPtr&, const urlsession::URLAuthenticationChallenge&,
                           std::function<void(urlsession::URLSessionAuthChallengeDisposition, std::optional<urlsession::URLCredential>)>
                               completion) override;
  void didReceiveResponse(urlsession::URLSession&, const TaskPtr&, urlsession::ResponsePtr,
                          std::function<void(urlsession::URLSessionResponseDisposition)> completion) override;
  void willCacheResponse(urlsession::URLSession&, const TaskPtr&, std::shared_ptr<const urlsession::CachedURLResponse> proposed,
                         std::function<void(std::shared_ptr<const urlsession::CachedURLResponse>)> completion) override;
  void didReceiveData(urlsession::URLSession&, const TaskPtr&, const std::string& data) override;
  void didFinishCollectingMetrics(urlsession::URLSession&, const TaskPtr&, const urlsession::URLSessionTaskMetrics&) override;
  // HS_schemeUpgraded: the session's private upgrade report lands here.
  void schemeUpgraded(urlsession::URLSession&, const TaskPtr&, const urlsession::URLRequest& upgraded,
                      urlsession::RequestCompletion completion) override;
  void didCompleteWithError(urlsession::URLSession&, const TaskPtr&, const std::optional<foundation::NSError>&) override;

  VQANetHandleURLSessionDemux(Configuration configuration, std::shared_ptr<foundation::OperationQueue> queue,
                              bool ownQueue);

 private:
  static std::shared_ptr<VQANetHandleURLSessionDemux> make(std::optional<Configuration> configuration,
                                                           std::shared_ptr<foundation::OperationQueue> queue, bool ownQueue,
                                                           const std::string& description);
  // The delegate of the task's record when it implements `message`.
  DemuxDelegatePtr implementer(const TaskInfoPtr& info, urlsession::DelegateMessage message) const;
  // Runs `call` where the record wants its callbacks.
  static void deliver(const TaskInfoPtr& info, std::function<void()> call);

  const Configuration configuration_;
  std::shared_ptr<urlsession::URLSession> session_;
  std::shared_ptr<foundation::OperationQueue> sessionDelegateQueue_;
  mutable std::recursive_mutex lock_;
  std::vector<std::string> userTrustDomainList_;
  std::map<uint64_t, TaskInfoPtr> taskInfoByTaskID_;
};

// The private entry point getPriority calls: the request's priority, 0 to 4.
using RequestPriorityFunction = int (*)(const urlsession::URLRequest&);

}  // namespace webproxy
