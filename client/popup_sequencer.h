// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <deque>
#include <functional>

#include "client/message_log.h"

namespace yarro {

// Shows the system-message popups one at a time, in the order the messages
// arrived, on the GUI thread. A popup is modeless: the main window stays
// usable while it is up. Queued messages wait for a release (the "pulse"
// of the event "netbar_sysmsg_event"): the history page releases after
// queueing a message unless the client is locked, the lock dialog when it
// unlocks. Once released, the sequencer shows the queue's front, and when
// that popup closes the next, including messages queued meanwhile, until
// the queue is empty; while the client is locked it shows none and waits
// for the next release. A release that comes while a popup is up is kept:
// the walk goes on after that popup. The history page's sequencer is
// released from elsewhere through ClientState::ReleaseHeldPopups.
//
//   PopupSequencer popups([](const MessageRecord& m) { return new SystemMessagePopup(m); },
//                         [] { return ClientState::Instance()->Locked(); });
//   popups.Enqueue(record);
//   if (!locked) popups.Release();
class PopupSequencer {
 public:
  // Makes the popup for one message, without a parent; the sequencer shows
  // it and deletes it once it has ended.
  using PopupMaker = std::function<QDialog*(const MessageRecord& message)>;
  // True while popups are held back (the client is locked).
  using HeldCheck = std::function<bool()>;

  PopupSequencer(PopupMaker maker, HeldCheck held);
  // Closes the popup that is up and drops the queue.
  ~PopupSequencer();
  PopupSequencer(const PopupSequencer&) = delete;
  PopupSequencer& operator=(const PopupSequencer&) = delete;

  void Enqueue(MessageRecord message);
  void Release();

  // The popup that is up, or nullptr.
  QDialog* Current() const { return current_; }
  // Messages waiting behind it.
  std::size_t Queued() const { return queue_.size(); }

 private:
  void ShowNext();
  void Forget(QDialog* popup);  // it is no longer the one up

  PopupMaker maker_;
  HeldCheck held_;
  std::deque<MessageRecord> queue_;
  QDialog* current_ = nullptr;
  QMetaObject::Connection ended_;
  QMetaObject::Connection destroyed_;
  bool walking_ = false;  // released, and not yet stopped by an empty queue or the lock
};

}  // namespace yarro
