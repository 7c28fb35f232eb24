// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>

#include "platform/ui/dialog_base.h"

namespace yarro {

// A dialog painted in one colour of its own: its background is filled with
// it, and every control except the edits takes it as its background (labels,
// check boxes and the space around buttons); edits keep the system's
// colours, so what is typed stays on white.
class ColouredDialog : public DialogBase {
  Q_OBJECT
 public:
  explicit ColouredDialog(QWidget* parent = nullptr);

  // Takes effect at once, for the controls there now and those added later.
  void SetBackgroundColour(QColor colour);
  QColor BackgroundColour() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
};

}  // namespace yarro
