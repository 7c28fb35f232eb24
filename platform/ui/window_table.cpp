// SPDX-License-Identifier: MIT
#include "platform/ui/window_table.h"

namespace yarro {

// Function-local static: one table per process, created on first use.
WindowTable& WindowTable::Instance() {
  static WindowTable table;
  return table;
}

WindowHandle WindowTable::Add(QWidget* window, GatewayNotifyHandler onNotify) {
  // A null window gets 0, which no entry uses because handles start at 1.
  if (window == nullptr) return 0;
  std::lock_guard lock(mutex_);
  // Linear scan, so an entered window keeps its handle and no second destroyed connection is made.
  for (auto& [handle, entry] : entries_) {
    if (entry.window == window) {
      entry.onNotify = std::move(onNotify);
      return handle;
    }
  }
  // Post-increment hands out 1, 2, 3 and so on; a removed handle is never issued again.
  const WindowHandle handle = next_++;
  entries_[handle] = Entry{window, std::move(onNotify)};
  // The lambda holds `this`, so the table must outlive the windows entered in it.
  QObject::connect(window, &QObject::destroyed, [this, handle] { Remove(handle); });
  return handle;
}

void WindowTable::SetNotifyHandler(WindowHandle handle, GatewayNotifyHandler onNotify) {
  std::lock_guard lock(mutex_);
  if (auto it = entries_.find(handle); it != entries_.end()) it->second.onNotify = std::move(onNotify);
}

void WindowTable::Remove(WindowHandle handle) {
  std::lock_guard lock(mutex_);
  entries_.erase(handle);
}

QWidget* WindowTable::Window(WindowHandle handle) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(handle);
  // QPointer reads null if the widget has gone before its entry was removed.
  return it == entries_.end() ? nullptr : it->second.window.data();
}

WindowHandle WindowTable::HandleOf(const QWidget* window) const {
  if (window == nullptr) return 0;
  std::lock_guard lock(mutex_);
  for (const auto& [handle, entry] : entries_) {
    if (entry.window == window) return handle;
  }
  return 0;
}

bool WindowTable::Deliver(WindowHandle handle, NotifyCode code, const PendingRequest& record) {
  GatewayNotifyHandler handler;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(handle);
    if (it == entries_.end() || it->second.window.isNull() || !it->second.onNotify) return false;
    handler = it->second.onNotify;  // a copy: the handler may change the table
  }
  // Runs after the lock is released, because a handler that calls Add or Remove would otherwise
  // block on the non-recursive mutex.
  handler(code, record);
  return true;
}

}  // namespace yarro
