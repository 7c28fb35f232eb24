// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

namespace yarro {

// The updater's progress bar: the filled part is a gradient from the start
// colour (red) to the end colour (blue) in one-colour-step bands, and the
// percentage is written over the whole bar in white.
class GradientProgressBar : public QFrame {
  Q_OBJECT

 public:
  explicit GradientProgressBar(QWidget* parent = nullptr);

  // Also moves the position to `lower`.
  void SetRange(int lower, int upper);
  void SetPos(int position);
  void SetStep(int step);
  void StepIt();
  void SetColours(const QColor& start, const QColor& end);
  void SetBackgroundColour(const QColor& background);
  void SetTextColour(const QColor& text);
  void SetShowPercent(bool show);

  int lower() const { return lower_; }
  int upper() const { return upper_; }
  int pos() const { return position_; }
  int step() const { return step_; }

  // What is written over the bar now ("%3.0f %%"), empty when nothing is.
  QString PercentText() const;

 signals:
  void positionChanged(int position);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool ShowsProgress() const { return lower_ < position_ && position_ <= upper_; }
  void PaintBands(class QPainter& painter, const QRect& bar) const;

  int lower_ = 0;
  int upper_ = 100;
  int position_ = 0;
  int step_ = 10;
  QColor start_{255, 0, 0};
  QColor end_{0, 0, 255};
  QColor background_;
  QColor text_{255, 255, 255};
  bool showPercent_ = true;
};

}  // namespace yarro
