/*
 * Keeps one window record per opener in windows_, keyed by engine id, and reports changes through
 * tell_. open() and close() update the map at once but queue their event through tellLater(), so
 * the engine hears of it from the event loop and not inside the call that caused it.
 */
#include "platform/host/browser_standin.h"

#include <QLoggingCategory>
#include <QString>
#include <QTimer>

#include "platform/host/log_excerpt.h"
#include "platform/redaction/log_redaction.h"

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace devhost {
namespace {

// An address as the host's log shows it: secret query values masked, a long
// one cut.
QString loggedAddress(const std::string& address) {
  return logExcerpt(QString::fromStdString(redactedUrl(address)));
}

}  // namespace

BrowserStandin::BrowserStandin(Tell tell) : tell_(std::move(tell)) {}

BrowserStandin::~BrowserStandin() = default;

int64_t BrowserStandin::open(EngineId opener, const std::string& address) {
  Window& window = windows_[opener];
  // Id 0 marks an entry operator[] has just made, since lastId_ is raised before use: a first open
  // gives id 1 and loads 1, a second by the same engine keeps id 1 and gives loads 2.
  if (window.id == 0) {
    window.id = ++lastId_;
    window.opener = opener;
  }
  window.address = address;
  ++window.loads;
  qCInfo(lcHost).noquote() << QStringLiteral("engine %1 browser window %2 opens %3")
                                  .arg(opener)
                                  .arg(window.id)
                                  .arg(loggedAddress(address));
  tellLater(opener, "opened");
  return window.id;
}

bool BrowserStandin::close(int64_t id) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->second.id != id) continue;
    // Copied out because the erase below destroys the entry that holds it.
    const EngineId opener = it->first;
    qCInfo(lcHost).noquote()
        << QStringLiteral("engine %1 browser window %2 closed").arg(opener).arg(id);
    windows_.erase(it);
    tellLater(opener, "closed");
    return true;
  }
  return false;
}

void BrowserStandin::openerGone(EngineId opener) { windows_.erase(opener); }

// The pointer is good until that engine's entry is erased; opening windows for other engines does
// not move it.
const BrowserStandin::Window* BrowserStandin::windowOf(EngineId opener) const {
  const auto it = windows_.find(opener);
  return it == windows_.end() ? nullptr : &it->second;
}

// The event is held as a bare pointer until the timer fires, so pass string literals.
void BrowserStandin::tellLater(EngineId engine, const char* event) {
  // Queued in order, so a close right after an open is heard after it.
  QTimer::singleShot(0, this, [this, engine, event] { tell_(engine, event); });
}

}  // namespace devhost
