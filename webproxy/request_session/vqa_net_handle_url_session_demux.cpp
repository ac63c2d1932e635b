#include "webproxy/request_session/vqa_net_handle_url_session_demux.h"

#include <algorithm>

#include "platform/foundation/private_functions.h"
#include "webproxy/vqasv_base64/vqasv_base64.h"

namespace webproxy {

using urlsession::DelegateMessage;
using urlsession::URLRequest;
using urlsession::URLSession;

namespace {

// Names of the platform's private entry points, kept encoded.
constexpr const char* kSchemeUpgradeSelectorBase64 =
    "VVJMU2Vzc2lvbjp0YXNrOl9kaWRVcGdyYWRlU2NoZW1lOmNvbXBsZXRpb25IYW5kbGVyOg==";
constexpr const char* kRequestPriorityBase64 = "X1VSTFJlcXVlc3RHZXRQcmlvcml0eQ==";

std::mutex classMutex;
std::vector<std::shared_ptr<urlsession::URLProtocolClass>>& classProtocolClasses() {
  static std::vector<std::shared_ptr<urlsession::URLProtocolClass>> classes;
  return classes;
}

bool upgradeExchanged = false;

// Demultiplexers live until the process ends, as their sessions never let go of them.
std::mutex liveMutex;
std::vector<std::shared_ptr<VQANetHandleURLSessionDemux>>& live() {
  static auto* all = new std::vector<std::shared_ptr<VQANetHandleURLSessionDemux>>();
  return *all;
}

std::string lowercased(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

}  // namespace

QZPGlobalURLSessionDemuxTaskInfo::QZPGlobalURLSessionDemuxTaskInfo(TaskPtr task, DemuxDelegatePtr delegate,
                                                                   std::vector<std::string> modes, bool needDispatch)
    : needDispatch_(needDispatch), task_(std::move(task)), delegate_(std::move(delegate)),
      thread_(foundation::RunLoop::currentRunLoop()), modes_(std::move(modes)) {}

void QZPGlobalURLSessionDemuxTaskInfo::performBlock(std::function<void()> block) {
  auto loop = thread();
  if (!loop || !block) return;
  loop->perform([self = shared_from_this(), block = std::move(block)] { self->performBlockOnClientThread(block); }, modes_);
}

void QZPGlobalURLSessionDemuxTaskInfo::performBlockOnClientThread(const std::function<void()>& block) {
  if (block) block();
}

void QZPGlobalURLSessionDemuxTaskInfo::invalidate() {
  std::lock_guard lock(mutex_);
  delegate_.reset();
  thread_.reset();
}

DemuxDelegatePtr QZPGlobalURLSessionDemuxTaskInfo::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_;
}
void QZPGlobalURLSessionDemuxTaskInfo::setDelegate(DemuxDelegatePtr delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}
std::shared_ptr<foundation::RunLoop> QZPGlobalURLSessionDemuxTaskInfo::thread() const {
  std::lock_guard lock(mutex_);
  return thread_;
}
void QZPGlobalURLSessionDemuxTaskInfo::setThread(std::shared_ptr<foundation::RunLoop> thread) {
  std::lock_guard lock(mutex_);
  thread_ = std::move(thread);
}
bool QZPGlobalURLSessionDemuxTaskInfo::needDispatch() const {
  std::lock_guard lock(mutex_);
  return needDispatch_;
}
void QZPGlobalURLSessionDemuxTaskInfo::setNeedDispatch(bool needDispatch) {
  std::lock_guard lock(mutex_);
  needDispatch_ = needDispatch;
}

VQANetHandleURLSessionDemux::VQANetHandleURLSessionDemux(Configuration configuration,
                                                         std::shared_ptr<foundation::OperationQueue> queue, bool ownQueue)
    : configuration_(std::move(configuration)), sessionDelegateQueue_(ownQueue ? std::move(queue) : nullptr) {}

void VQANetHandleURLSessionDemux::initialize() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The session's private upgrade report is answered by HS_schemeUpgraded,
    // when the session has such a message at all.
    auto name = VQASVBase64::decodeString(kSchemeUpgradeSelectorBase64);
    upgradeExchanged = name && *name == urlsession::kPrivateSchemeUpgradeMessage;
  });
}

bool VQANetHandleURLSessionDemux::forwardsSchemeUpgrades() {
  initialize();
  return upgradeExchanged;
}

std::shared_ptr<VQANetHandleURLSessionDemux> VQANetHandleURLSessionDemux::make(
    std::optional<Configuration> configuration, std::shared_ptr<foundation::OperationQueue> queue, bool ownQueue,
    const std::string& description) {
  initialize();
  Configuration copy = configuration ? *configuration : Configuration::defaultSessionConfiguration();
  auto demux = std::make_shared<VQANetHandleURLSessionDemux>(copy, queue, ownQueue);
  demux->session_ = URLSession::sessionWithConfiguration(copy, demux, queue);
  demux->session_->setSessionDescription(description);
  std::lock_guard lock(liveMutex);
  live().push_back(demux);
  return demux;
}

std::shared_ptr<VQANetHandleURLSessionDemux> VQANetHandleURLSessionDemux::init() { return initWithConfiguration(std::nullopt); }

std::shared_ptr<VQANetHandleURLSessionDemux> VQANetHandleURLSessionDemux::initWithConfiguration(
    std::optional<Configuration> configuration) {
  auto queue = std::make_shared<foundation::OperationQueue>("VQANetHandleURLSessionDemux", 1);
  return make(std::move(configuration), queue, true, "VQANetHandleURLSessionDemux");
}

std::shared_ptr<VQANetHandleURLSessionDemux> VQANetHandleURLSessionDemux::initWithConfigurationScheme(
    std::optional<Configuration> configuration) {
  auto queue = std::make_shared<foundation::OperationQueue>("QZPSchemeHandleURLSessionDemux", 10);
  return make(std::move(configuration), queue, true, "QZPSchemeHandleURLSessionDemux");
}

std::shared_ptr<VQANetHandleURLSessionDemux> VQANetHandleURLSessionDemux::initWithConfigurationSchemeOnMainThread(
    std::optional<Configuration> configuration) {
  return make(std::move(configuration), foundation::OperationQueue::mainQueue(), false,
              "QZPSchemeHandleMainURLSessionDemux");
}

TaskPtr VQANetHandleURLSessionDemux::dataTaskWithRequest(const URLRequest& request, DemuxDelegatePtr delegate,
                                                         const std::vector<std::string>& modes) {
  return dataTaskWithRequest(request, std::move(delegate), modes, true);
}

TaskPtr VQANetHandleURLSessionDemux::dataTaskWithRequest(const URLRequest& request, DemuxDelegatePtr delegate,
                                                         const std::vector<std::string>& modes, bool needDispatch) {
  std::vector<std::string> chosen = modes.empty() ? std::vector<std::string>{foundation::NSDefaultRunLoopMode} : modes;
  TaskPtr task = session_->dataTaskWithRequest(request);
  if (!task) return nullptr;
  auto info = std::make_shared<QZPGlobalURLSessionDemuxTaskInfo>(task, std::move(delegate), std::move(chosen), needDispatch);
  std::lock_guard lock(lock_);
  taskInfoByTaskID_[task->taskIdentifier()] = info;
  return task;
}

TaskInfoPtr VQANetHandleURLSessionDemux::taskInfoForTask(const TaskPtr& task) const {
  if (!task) return nullptr;
  std::lock_guard lock(lock_);
  auto it = taskInfoByTaskID_.find(task->taskIdentifier());
  return it == taskInfoByTaskID_.end() ? nullptr : it->second;
}

std::vector<std::string> VQANetHandleURLSessionDemux::userTrustDomainList() const {
  std::lock_guard lock(lock_);
  return userTrustDomainList_;
}
void VQANetHandleURLSessionDemux::setUserTrustDomainList(std::vector<std::string> list) {
  std::lock_guard lock(lock_);
  userTrustDomainList_ = std::move(list);
}
size_t VQANetHandleURLSessionDemux::taskCount() const {
  std::lock_guard lock(lock_);
  return taskInfoByTaskID_.size();
}

void VQANetHandleURLSessionDemux::setProtocolClasses(std::vector<std::shared_ptr<urlsession::URLProtocolClass>> classes) {
  std::lock_guard lock(classMutex);
  classProtocolClasses() = std::move(classes);
}
std::vector<std::shared_ptr<urlsession::URLProtocolClass>> VQANetHandleURLSessionDemux::protocolClasses() {
  std::lock_guard lock(classMutex);
  return classProtocolClasses();
}

const std::string& VQANetHandleURLSessionDemux::wkGetRequestPriority() {
  static const std::string name = VQASVBase64::decodeString(kRequestPriorityBase64).value_or("");
  return name;
}

float VQANetHandleURLSessionDemux::getPriority(const URLRequest& request) {
  auto fn = reinterpret_cast<RequestPriorityFunction>(foundation::lookupPrivateFunction(wkGetRequestPriority()));
  if (!fn) return 0.5f;
  int priority = std::clamp(fn(request), 0, 4);
  return float(priority) * 0.25f;
}

bool VQANetHandleURLSessionDemux::respondsToMessage(DelegateMessage message) const {
  if (message == DelegateMessage::kSchemeUpgraded) return upgradeExchanged;
  return true;
}

DemuxDelegatePtr VQANetHandleURLSessionDemux::implementer(const TaskInfoPtr& info, DelegateMessage message) const {
  if (!info) return nullptr;
  DemuxDelegatePtr delegate = info->delegate();
  return delegate && delegate->respondsToMessage(message) ? delegate : nullptr;
}

void VQANetHandleURLSessionDemux::deliver(const TaskInfoPtr& info, std::function<void()> call) {
  if (info->needDispatch()) info->performBlock(std::move(call));
  else call();
}

void VQANetHandleURLSessionDemux::willPerformHTTPRedirection(URLSession& session, const TaskPtr& task,
                                                             std::shared_ptr<const foundation::HTTPURLResponse> response,
                                                             const URLRequest& proposed,
                                                             urlsession::RequestCompletion completion) {
  TaskInfoPtr info = taskInfoForTask(task);
  auto delegate = implementer(info, DelegateMessage::kWillPerformHTTPRedirection);
  if (!delegate) {
    completion(proposed);
    return;
  }
  deliver(info, [sp = session_, task, delegate, response, proposed, completion] {
    delegate->willPerformHTTPRedirection(*sp, task, response, proposed, completion);
  });
}

void VQANetHandleURLSessionDemux::didReceiveChallenge(
    URLSession& session, const TaskPtr& task, const urlsession::URLAuthenticationChallenge& challenge,
    std::function<void(urlsession::URLSessionAuthChallengeDisposition, std::optional<urlsession::URLCredential>)> completion) {
  TaskInfoPtr info = taskInfoForTask(task);
  auto delegate = implementer(info, DelegateMessage::kDidReceiveChallenge);
  if (!delegate) {
    completion(urlsession::URLSessionAuthChallengeDisposition::kPerformDefaultHandling, std::nullopt);
    return;
  }
  deliver(info, [sp = session_, task, delegate, challenge, completion] {
    delegate->didReceiveChallenge(*sp, task, challenge, completion);
  });
}

void VQANetHandleURLSessionDemux::didReceiveResponse(URLSession& session, const TaskPtr& task,
                                                     urlsession::ResponsePtr response,
                                                     std::function<void(urlsession::URLSessionResponseDisposition)> completion) {
  TaskInfoPtr info = taskInfoForTask(task);
  auto delegate = implementer(info, DelegateMessage::kDidReceiveResponse);
  if (!delegate) {
    completion(urlsession::URLSessionResponseDisposition::kAllow);
    return;
  }
  deliver(info, [sp = session_, task, delegate, response, completion] {
    delegate->didReceiveResponse(*sp, task, response, completion);
  });
}

void VQANetHandleURLSessionDemux::willCacheResponse(
    URLSession& session, const TaskPtr& task, std::shared_ptr<const urlsession::CachedURLResponse> proposed,
    std::function<void(std::shared_ptr<const urlsession::CachedURLResponse>)> completion) {
  TaskInfoPtr info = taskInfoForTask(task);
  auto delegate = implementer(info, DelegateMessage::kWillCacheResponse);
  if (!delegate) {
    completion(std::move(proposed));
    return;
  }
  deliver(info, [sp = session_, task, delegate, proposed, completion] {
    delegate->willCacheResponse(*sp, task, proposed, completion);
  });
}

void VQANetHandleURLSessionDemux::didReceiveData(URLSession& session, const TaskPtr& task, const std::string& data) {
  TaskInfoPtr info = taskInfoForTask(task);
  auto delegate = implementer(info, DelegateMessage::kDidReceiveData);
  if (!delegate) return;
  if (!info->needDispatch()) {
    delegate->didReceiveData(session, task, data);
    return;
  }
  info->performBlock([sp = session_, task, delegate, data] { delegate->didReceiveData(*sp, task, data); });
}

void VQANetHandleURLSessionDemux::didFinishCollectingMetrics(URLSession& session, const TaskPtr& task,
                                                             const urlsession::URLSessionTaskMetrics& metrics) {
  TaskInfoPtr info = taskInfoForTask(task);
  auto delegate = implementer(info, DelegateMessage::kDidFinishCollectingMetrics);
  if (!delegate) return;
  deliver(info, [sp = session_, task, delegate, metrics] { delegate->didFinishCollectingMetrics(*sp, task, metrics); });
}

void VQANetHandleURLSessionDemux::schemeUpgraded(URLSession& session, const TaskPtr& task, const URLRequest& upgraded,
                                                 urlsession::RequestCompletion completion) {
  TaskInfoPtr info = taskInfoForTask(task);
  auto delegate = implementer(info, DelegateMessage::kSchemeUpgraded);
  if (lowercased(upgraded.HTTPMethod()) != "get" || !delegate) {
    if (completion) completion(upgraded);
    return;
  }
  deliver(info, [sp = session_, task, delegate, upgraded, completion] {
    delegate->schemeUpgraded(*sp, task, upgraded, completion);
  });
}

void VQANetHandleURLSessionDemux::didCompleteWithError(URLSession& session, const TaskPtr& task,
                                                       const std::optional<foundation::NSError>& error) {
  TaskInfoPtr info = taskInfoForTask(task);
  if (!info) return;
  {
    std::lock_guard lock(lock_);
    taskInfoByTaskID_.erase(info->task()->taskIdentifier());
  }
  auto delegate = implementer(info, DelegateMessage::kDidCompleteWithError);
  if (!delegate) {
    info->invalidate();
    return;
  }
  deliver(info, [sp = session_, task, delegate, error, info] {
    delegate->didCompleteWithError(*sp, task, error);
    info->invalidate();
  });
}

}  // namespace webproxy
