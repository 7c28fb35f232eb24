// SPDX-License-Identifier: MIT
#pragma once

#include <deque>
#include <vector>

#include "platform/ui/message_box.h"

namespace yarro::test {

// Answers message boxes instead of showing them, and keeps what each showed,
// including whether its owner was disabled at that moment. Installed for the
// life of the object.
//
//   MessageBoxScript boxes;
//   boxes.Answer(IDCANCEL);            // the next box answers Cancel
//   dialog.Exit();
//   ASSERT_EQ(boxes.shown().size(), 1u);
//   EXPECT_EQ(boxes.shown()[0].text, "...");
class MessageBoxScript {
 public:
  struct Shown {
    MessageBoxRequest request;
    bool ownerWasEnabled = false;
    QString text() const { return request.text; }
  };

  MessageBoxScript() {
    previous_ = SetMessageBoxPresenter([this](const MessageBoxRequest& request) {
      shown_.push_back({request, request.owner != nullptr && request.owner->isEnabled()});
      if (onShow_) onShow_(request);
      if (answers_.empty()) return IDOK;
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    });
  }
  ~MessageBoxScript() { SetMessageBoxPresenter(std::move(previous_)); }
  MessageBoxScript(const MessageBoxScript&) = delete;
  MessageBoxScript& operator=(const MessageBoxScript&) = delete;

  // Queues the answer of the next box; boxes without a queued answer get IDOK.
  void Answer(int answer) { answers_.push_back(answer); }
  // Runs while a box is "up" (e.g. to look at the owner then).
  void OnShow(std::function<void(const MessageBoxRequest&)> onShow) { onShow_ = std::move(onShow); }

  const std::vector<Shown>& shown() const { return shown_; }

 private:
  MessageBoxPresenter previous_;
  std::deque<int> answers_;
  std::vector<Shown> shown_;
  std::function<void(const MessageBoxRequest&)> onShow_;
};

}  // namespace yarro::test
