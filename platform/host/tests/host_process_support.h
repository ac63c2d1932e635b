#pragma once
// The real dev host as a test runs it: a process with its own data folder,
// drawn off screen, whose printed lines the test reads.
#include <QByteArrayList>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/engine/tests/qt_test_support.h"

namespace devhost::testing {

// Everything `host` (started with `engine` for its windows and `arguments`)
// printed until one of `wanted` appeared, it ended, or `ceilingMs` passed.
inline QByteArray runHostUntil(const QString& host, const QString& engine,
                               const QStringList& arguments, const QByteArrayList& wanted,
                               int ceilingMs = 60000) {
  engine::testing::qtApp();
  QTemporaryDir dir;
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(host,
                QStringList{"--engine", engine, "--data-dir", dir.filePath("data")} + arguments);
  QByteArray output;
  QDeadlineTimer ceiling(ceilingMs);
  auto seen = [&output, &wanted] {
    for (const QByteArray& w : wanted)
      if (output.contains(w)) return true;
    return false;
  };
  while (!seen() && !ceiling.hasExpired() && process.state() != QProcess::NotRunning) {
    process.waitForReadyRead(500);
    output += process.readAll();
  }
  // Asked to stop first, so that it ends its own children and removes its
  // folders; killed when it does not.
  process.terminate();
  if (!process.waitForFinished(10000)) {
    process.kill();
    process.waitForFinished();
  }
  return output + process.readAll();
}

}  // namespace devhost::testing
