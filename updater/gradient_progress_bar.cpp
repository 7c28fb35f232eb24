// SPDX-License-Identifier: MIT
#include "updater/gradient_progress_bar.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cstdlib>

namespace yarro {

GradientProgressBar::GradientProgressBar(QWidget* parent)
    : QFrame(parent), background_(palette().color(QPalette::Button)) {}

void GradientProgressBar::SetRange(int lower, int upper) {
  lower_ = lower;
  upper_ = upper;
  SetPos(lower);
}

// Drawn at once: the update flow sets the position and sleeps on the
// window's thread, with no event loop to paint a later update().
void GradientProgressBar::SetPos(int position) {
  position_ = position;
  repaint();
  emit positionChanged(position_);
}

void GradientProgressBar::SetStep(int step) { step_ = step; }

void GradientProgressBar::StepIt() { SetPos(position_ + step_); }

void GradientProgressBar::SetColours(const QColor& start, const QColor& end) {
  start_ = start;
  end_ = end;
  update();
}

void GradientProgressBar::SetBackgroundColour(const QColor& background) {
  background_ = background;
  update();
}

void GradientProgressBar::SetTextColour(const QColor& text) {
  text_ = text;
  update();
}

void GradientProgressBar::SetShowPercent(bool show) {
  showPercent_ = show;
  update();
}

QString GradientProgressBar::PercentText() const {
  if (!ShowsProgress() || !showPercent_) return {};
  const double percent = (position_ - lower_) * 100.0 / (upper_ - lower_);
  return QString::asprintf("%3.0f %%", percent);
}

// The bar is cut into as many bands as the largest colour component moves
// (255 from red to blue); band k has start + k * (end - start) / bands in
// each component. Only the filled part, position / upper of the width
// measured from 0, is painted.
void GradientProgressBar::PaintBands(QPainter& painter, const QRect& bar) const {
  const int dr = end_.red() - start_.red();
  const int dg = end_.green() - start_.green();
  const int db = end_.blue() - start_.blue();
  const int bands = std::max({std::abs(dr), std::abs(dg), std::abs(db), 1});
  const int width = bar.width();
  const int filled =
      upper_ > 0 ? std::clamp(static_cast<int>(static_cast<double>(position_) / upper_ * width), 0, width)
                 : 0;
  for (int k = 0; k < bands; ++k) {
    const int left = k * width / bands;
    if (left >= filled) break;
    const int right = std::min((k + 1) * width / bands, filled);
    const QColor colour(start_.red() + k * dr / bands, start_.green() + k * dg / bands,
                        start_.blue() + k * db / bands);
    painter.fillRect(QRect(bar.left() + left, bar.top(), right - left, bar.height()), colour);
  }
}

void GradientProgressBar::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect bar = contentsRect();
  painter.fillRect(bar, background_);
  if (ShowsProgress()) {
    PaintBands(painter, bar);
    if (showPercent_) {
      painter.setPen(text_);
      painter.drawText(bar, Qt::AlignCenter | Qt::TextSingleLine, PercentText());
    }
  }
  painter.end();
  QFrame::paintEvent(event);
}

}  // namespace yarro
