// SPDX-License-Identifier: MIT
#include "client/instance_messenger.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include "platform/instance_lock.h"
#include "platform/ui/window_messages.h"

namespace yarro {
namespace {

constexpr qint64 kWordBytes = 4;

QByteArray EncodeWord(std::uint32_t value) {
  QByteArray bytes(kWordBytes, '\0');
  for (int i = 0; i < kWordBytes; ++i) {
    bytes[i] = static_cast<char>((value >> (8 * (kWordBytes - 1 - i))) & 0xFF);
  }
  return bytes;
}

std::uint32_t DecodeWord(const QByteArray& bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < kWordBytes; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
  return value;
}

}  // namespace

std::string InstanceSocketPath(const std::string& lockName) {
  const std::string directory = InstanceLock::RuntimeDirectory();
  if (directory.empty() || lockName.empty()) return {};
  return directory + "/" + lockName + ".socket";
}

InstanceListener::InstanceListener(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), server_(new QLocalServer(this)) {
  connect(server_, &QLocalServer::newConnection, this, &InstanceListener::OnNewConnection);
}

// The server's close removes the socket file; the normal end destroys the
// listener while the lock is still held, so the file is never another's.
InstanceListener::~InstanceListener() = default;

bool InstanceListener::Listen(const std::string& path, bool ownsPath) {
  if (path.empty()) return false;
  const QString name = QString::fromStdString(path);
  // A client that was killed leaves its socket file behind, and a socket
  // file with nobody behind it makes listen() fail with "address in use".
  // Only the lock holder may clear the path.
  if (ownsPath) QLocalServer::removeServer(name);
  // No extra socket options: the runtime directory is the user's own (mode
  // 0700), which already keeps other users out.
  return server_->listen(name);
}

void InstanceListener::OnNewConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadable(socket); });
    // A connection that does not send its request in time is dropped, so
    // idle connections cannot pile up.
    QPointer<QLocalSocket> guarded(socket);
    QTimer::singleShot(kActivateRequestWaitMs, this, [guarded] {
      if (guarded && guarded->property("answered").isNull()) {
        guarded->abort();
        guarded->deleteLater();
      }
    });
    if (socket->bytesAvailable() > 0) OnReadable(socket);
  }
}

void InstanceListener::OnReadable(QLocalSocket* socket) {
  if (!socket->property("answered").isNull() || socket->bytesAvailable() < kWordBytes) return;
  socket->setProperty("answered", true);
  const std::uint32_t wParam = DecodeWord(socket->read(kWordBytes));
  QPointer<QLocalSocket> guarded(socket);
  if (wParam != WM_ACTIVATE_INSTANCE) {
    socket->abort();  // no other message is carried here
    socket->deleteLater();
    return;
  }
  // The handler may open windows and run their loops; the connection may
  // be gone when it returns.
  const unsigned result = handler_ ? handler_(wParam) : 0;
  if (!guarded) return;
  guarded->write(EncodeWord(result));
  guarded->disconnectFromServer();  // after the answer has been written
}

std::optional<std::uint32_t> SendActivateInstance(const std::string& path, std::uint32_t wParam, int waitMs) {
  if (path.empty()) return std::nullopt;
  const QDeadlineTimer deadline(waitMs);
  auto left = [&deadline] { return static_cast<int>(deadline.remainingTime()); };
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(path));
  if (!socket.waitForConnected(left())) return std::nullopt;
  if (socket.write(EncodeWord(wParam)) != kWordBytes) return std::nullopt;
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(left())) return std::nullopt;
  }
  while (socket.bytesAvailable() < kWordBytes) {
    if (deadline.hasExpired() || !socket.waitForReadyRead(left())) return std::nullopt;
  }
  return DecodeWord(socket.read(kWordBytes));
}

}  // namespace yarro
