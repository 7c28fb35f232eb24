// SPDX-License-Identifier: MIT
#include "client/popup_sequencer.h"

namespace yarro {
PopupSequencer::PopupSequencer(PopupMaker maker, HeldCheck held) : maker_(std::move(maker)), held_(std::move(held)) {}

PopupSequencer::~PopupSequencer() {
  queue_.clear();
  walking_ = false;
  if (QDialog* popup = current_) {
    Forget(popup);
    delete popup;
  }
}

void PopupSequencer::Enqueue(MessageRecord message) { queue_.push_back(std::move(message)); }

void PopupSequencer::Release() {
  walking_ = true;
  if (current_ == nullptr) ShowNext();
}

void PopupSequencer::ShowNext() {
  if (current_ != nullptr) return;
  if (queue_.empty() || (held_ && held_())) {
    walking_ = false;
    return;
  }
  MessageRecord message = std::move(queue_.front());
  queue_.pop_front();
  QDialog* popup = maker_ ? maker_(message) : nullptr;
  if (popup == nullptr) {
    ShowNext();
    return;
  }
  current_ = popup;
  // Ended by its button, Esc or the close box, or deleted by someone else:
  // either way the next one may come.
  ended_ = QObject::connect(popup, &QDialog::finished, popup, [this, popup] {
    Forget(popup);
    popup->deleteLater();
    if (walking_) ShowNext();
  });
  destroyed_ = QObject::connect(popup, &QObject::destroyed, [this, popup] {
    Forget(popup);
    if (walking_) ShowNext();
  });
  popup->setModal(false);
  popup->show();  // a new window comes up on top
  popup->activateWindow();
}

void PopupSequencer::Forget(QDialog* popup) {
  if (popup != current_) return;
  current_ = nullptr;
  QObject::disconnect(ended_);
  QObject::disconnect(destroyed_);
}

}  // namespace yarro
