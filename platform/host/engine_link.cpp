#include "platform/host/engine_link.h"

#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QProcess>
#include <QTimer>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "platform/engine/host_connection.h"
#include "platform/engine/socket_messenger.h"
#include "platform/engine/window_picture.h"
#include "platform/hostlink/engine_token.h"
#include "platform/hostlink/peer_credentials.h"

Q_LOGGING_CATEGORY(lcHost, "velacord.host")

namespace devhost {
namespace {

// Time an engine gets to end by itself before it is killed.
constexpr int kTerminateGraceMs = 3000;
// Time a connection gets to present its token.
constexpr int kTokenWaitMs = 5000;
// Time the host reads what an engine it ends had already sent.
constexpr int kLastWordsMs = 500;

}  // namespace

EngineLink::EngineLink(EngineInfo info, const ChannelRegistry& registry, QObject* parent)
    : QObject(parent),
      info_(std::move(info)),
      token_(hostlink::newEngineToken()),
      registry_(registry),
      server_(new QLocalServer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(QString::fromStdString(info_.socketPath)))
    throw std::runtime_error("cannot listen on '" + info_.socketPath +
                             "': " + server_->errorString().toStdString());
  connect(server_, &QLocalServer::newConnection, this, &EngineLink::onNewConnection);
}

EngineLink::~EngineLink() {
  if (process_) {
    process_->disconnect(this);
    if (process_->state() != QProcess::NotRunning) {
      process_->kill();
      process_->waitForFinished(kTerminateGraceMs);
    }
  }
}

void EngineLink::start(const QString& program,
                       const std::vector<std::pair<std::string, std::string>>& environment) {
  process_ = new QProcess(this);
  process_->setProgram(program);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const auto& [key, value] : environment)
    env.insert(QString::fromStdString(key), QString::fromStdString(value));
  // On an inherited pipe, read once: not the arguments, which every local
  // user can list, nor the environment, which stays readable in /proc.
  std::optional<hostlink::EngineTokenPipe> tokenPipe;
  try {
    tokenPipe.emplace(token_);
  } catch (const std::runtime_error& e) {
    failure_ = QStringLiteral("failed to start: ") + QString::fromUtf8(e.what());
    shutdown(QStringLiteral("engine failed to start: ") + QString::fromUtf8(e.what()));
    return;
  }
  env.insert(QString::fromLatin1(hostlink::kEngineTokenFdVariable),
             QString::fromStdString(tokenPipe->fdText()));
  // A process group of its own: a terminal's Ctrl-C reaches the whole foreground group at
  // once, and an engine it ended first would be taken for a crash. Its window is the host's
  // to close, as the client's host closes the windows it holds; an engine whose host is gone
  // ends by itself.
  process_->setChildProcessModifier([fd = tokenPipe->fd()] {
    ::setpgid(0, 0);
    hostlink::EngineTokenPipe::keepInChild(fd);
  });
  process_->setProcessEnvironment(env);
  QStringList args;
  if (!info_.page.empty()) args << QStringLiteral("--page") << QString::fromStdString(info_.page);
  args << QStringLiteral("--lang") << QString::fromStdString(info_.lang) << QStringLiteral("--host")
       << QString::fromStdString(info_.socketPath);
  process_->setArguments(args);
  process_->setProcessChannelMode(QProcess::ForwardedChannels);
  connect(process_, &QProcess::finished, this,
          [this](int code, QProcess::ExitStatus status) { onProcessFinished(code, status); });
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    if (!gone_) failure_ = QStringLiteral("failed to start: ") + process_->errorString();
    shutdown(QStringLiteral("engine failed to start: ") + process_->errorString());
  });
  // The fork happens here; the host's copy of the pipe closes on return.
  process_->start();
}

bool EngineLink::isConnected() const { return !gone_ && link_ && link_->isOpen(); }

qint64 EngineLink::processId() const { return process_ ? process_->processId() : 0; }

void EngineLink::onNewConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    hostlink::PeerVerdict verdict = hostlink::checkPeer(
        hostlink::readPeerCredentials(static_cast<int>(socket->socketDescriptor())), getuid());
    if (verdict.accepted && (link_ || gone_))
      verdict = {false, "engine " + std::to_string(info_.id) + " is already connected"};
    if (!verdict.accepted) {
      qCWarning(lcHost) << "refused a connection:" << verdict.reason.c_str();
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // Nothing is served and nothing sent until the token has come.
    auto* candidate = new engine::SocketMessenger(socket, this);
    candidate->setFallbackHandler([this, candidate](const std::string& channel,
                                                    const uint8_t* message, size_t size,
                                                    channels::BinaryReply) {
      admit(candidate, channel, message, size);
    });
    connect(candidate, &engine::SocketMessenger::closed, this, [this, candidate] {
      if (candidate != link_) candidate->deleteLater();
    });
    QTimer::singleShot(kTokenWaitMs, candidate, [this, candidate] {
      if (candidate != link_) candidate->close(QStringLiteral("no engine token in time"));
    });
  }
}

void EngineLink::admit(engine::SocketMessenger* candidate, const std::string& channel,
                       const uint8_t* message, size_t size) {
  const bool admitted = !link_ && !gone_ && channel == hostlink::kEngineTokenChannel &&
                        hostlink::sameEngineToken(token_, message, size);
  if (!admitted) {
    qCWarning(lcHost) << "refused a connection to engine" << info_.id
                      << (link_ || gone_ ? "that is already connected" : "without its token");
    // Later: the messenger is still dispatching this frame.
    QTimer::singleShot(0, candidate, [candidate] {
      candidate->close(QStringLiteral("refused without the engine's token"));
    });
    candidate->setFallbackHandler(
        [](const std::string&, const uint8_t*, size_t, channels::BinaryReply) {});
    return;
  }
  link_ = candidate;
  link_->setFallbackHandler(
      [this](const std::string& channel, const uint8_t* message, size_t size,
             channels::BinaryReply reply) { serve(channel, message, size, std::move(reply)); });
  connect(link_, &engine::SocketMessenger::closed, this, &EngineLink::onConnectionClosed);
  // One engine, one connection: nobody else may come in later.
  server_->close();
  emit connected();
}

void EngineLink::onConnectionClosed(const QString& reason) {
  // An engine that crashes closes its connection first; how its process
  // ends tells a crash from a normal close, so the report waits for that.
  if (!gone_ && process_ && process_->state() != QProcess::NotRunning) {
    closeReason_ = reason;
    QTimer::singleShot(kTerminateGraceMs, this, [this, reason] { shutdown(reason); });
    return;
  }
  shutdown(reason);
}

void EngineLink::onProcessFinished(int code, int status) {
  // Ends the host asked for, an engine leaving because its host went, and
  // one that could not write its picture (it says why itself), are no crashes.
  if (!gone_) {
    if (status == QProcess::CrashExit) {
      failure_ = QStringLiteral("killed by signal %1 (%2)")
                     .arg(code)
                     .arg(QString::fromLocal8Bit(strsignal(code)));
    } else if (code != 0 && code != engine::kHostLostExitCode &&
               code != engine::kPictureNotWrittenExitCode) {
      failure_ = QStringLiteral("exited with status %1").arg(code);
    }
  }
  if (!failure_.isEmpty())
    shutdown(QStringLiteral("engine process ") + failure_);
  else if (!closeReason_.isEmpty())
    shutdown(closeReason_);
  else
    shutdown(QStringLiteral("engine process exited with code %1").arg(code));
}

void EngineLink::serve(const std::string& channel, const uint8_t* message, size_t size,
                       channels::BinaryReply reply) {
  auto own = handlers_.find(channel);
  if (own != handlers_.end()) {
    channels::BinaryMessageHandler handler = own->second;
    handler(message, size, std::move(reply));
  } else if (const HostChannelHandler* shared = registry_.find(channel)) {
    HostChannelHandler handler = *shared;
    handler(info_.id, message, size, std::move(reply));
  } else {
    reply(nullptr, 0);
  }
}

void EngineLink::send(const std::string& channel, const uint8_t* message, size_t size,
                      channels::BinaryReply reply) const {
  if (isConnected()) {
    link_->send(channel, message, size, std::move(reply));
  } else if (reply) {
    QTimer::singleShot(0, const_cast<EngineLink*>(this),
                       [reply = std::move(reply)] { reply(nullptr, 0); });
  }
}

void EngineLink::setMessageHandler(const std::string& channel,
                                   channels::BinaryMessageHandler handler) {
  if (handler)
    handlers_[channel] = std::move(handler);
  else
    handlers_.erase(channel);
}

void EngineLink::shutdown(const QString& reason) {
  if (gone_) return;
  gone_ = true;
  server_->close();
  // An engine ended straight after it spoke (a window's request to close,
  // its last log lines) has its words served and answered, not dropped.
  if (link_) link_->closeAfterReading(reason, kLastWordsMs);
  if (process_ && process_->state() != QProcess::NotRunning) {
    process_->terminate();
    QTimer::singleShot(kTerminateGraceMs, process_, [p = process_] {
      if (p->state() != QProcess::NotRunning) p->kill();
    });
  }
  emit gone(reason);
}

void EngineLink::releaseWhenStopped() {
  if (process_ && process_->state() != QProcess::NotRunning)
    connect(process_, &QProcess::finished, this, &QObject::deleteLater);
  else
    deleteLater();
}

}  // namespace devhost
