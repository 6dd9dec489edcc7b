/*
 * Keeps what a speed button shows apart from what it holds in reserve, and ties the button to a Qt
 * widget. A hidden caption waits in savedCaption_; the normal glyph waits in savedGlyph_ while the
 * hot one shows. The widget turns Qt's mouse and enabled events into button calls, and the button
 * reaches back through its host and OnGroupDown.
 */
#include "controls/ScToolbarButton.h"

#include <algorithm>

#include <QEnterEvent>
#include <QMouseEvent>

#include "platform/canvas/QtCanvas.h"
#include "platform/forms/HeldCommand.h"

namespace vandrel {

TScToolbarButton::TScToolbarButton() { SetFlat(true); }

void TScToolbarButton::SetCaption(const std::string& caption) {
  if (showCaption_)
    SetShownText(caption);
  else
    savedCaption_ = caption;  // shown again once ShowCaption is True
}

void TScToolbarButton::SetShowCaption(bool value) {
  // Without this return, hiding twice would save the already blanked text over the real caption.
  if (value == showCaption_) return;
  showCaption_ = value;
  if (value) {
    SetShownText(savedCaption_);
  } else {
    savedCaption_ = ShownText();
    SetShownText("");
  }
  Changed();
}

void TScToolbarButton::SetHotGlyph(const Bitmap& glyph) {
  hotGlyph_ = glyph;
  useHotGlyph_ = true;
  const int w = hotGlyph_.Width(), h = hotGlyph_.Height();
  // A 64x16 strip gives 4 cells and an 80x16 one gives 1; a 40x16 strip is no whole multiple and
  // leaves the count as it was. The height test also prevents a division by zero, and max turns a
  // zero width into 1 cell.
  if (h != 0 && w % h == 0) hotNumGlyphs_ = w / h < 5 ? std::max(1, w / h) : 1;
  Changed();
}

void TScToolbarButton::SetHotNumGlyphs(int count) {
  if (count == hotNumGlyphs_) return;
  hotNumGlyphs_ = count;
  Changed();
}

void TScToolbarButton::MouseEnter() {
  if (!useHotGlyph_ || !Enabled()) {
    TSpeedButton::MouseEnter();
    return;
  }
  mouseOver_ = true;
  TSpeedButton::MouseEnter();
  // MouseDown sets this flag too, so an enter that finds it set only clears it and leaves the
  // glyphs alone.
  if (glyphSwap_) {
    glyphSwap_ = false;
    return;
  }
  glyphSwap_ = true;
  savedGlyph_ = Glyph();
  savedNumGlyphs_ = NumGlyphs();
  SetGlyph(hotGlyph_);
  SetNumGlyphs(hotNumGlyphs_);
}

void TScToolbarButton::MouseLeave() {
  TSpeedButton::MouseLeave();
  mouseOver_ = false;
  // A nonzero count marks a saved glyph. UseHotGlyph and Enabled are not asked here, so a button
  // disabled under the mouse still gets its normal glyph back.
  if (savedNumGlyphs_ != 0) {
    SetGlyph(savedGlyph_);
    SetNumGlyphs(savedNumGlyphs_);
    savedNumGlyphs_ = 0;
  }
  glyphSwap_ = false;
}

void TScToolbarButton::MouseDown() {
  TSpeedButton::MouseDown();
  glyphSwap_ = true;
}

// ---- TScToolbarButtonWidget ----

TScToolbarButtonWidget::TScToolbarButtonWidget(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  resize(23, 22);
  button_.Sender = this;
  button_.SetHost(this);
  button_.OnGroupDown = [this](TSpeedButton& down) {
    if (!parentWidget()) return;
    // Found by dynamic_cast: the widget carries no meta-object of its own.
    for (QObject* child : parentWidget()->children()) {
      auto* peer = dynamic_cast<TScToolbarButtonWidget*>(child);
      if (peer && &peer->button_ != &down && peer->button_.GroupIndex() == down.GroupIndex())
        peer->button_.RaiseInGroup();
    }
  };
}

// Detached first, so the button has no host to invalidate while the widget is being destroyed.
TScToolbarButtonWidget::~TScToolbarButtonWidget() { button_.SetHost(nullptr); }

AutomationResult TScToolbarButtonWidget::Click() {
  if (!ShownEnabled(*this)) return AutomationResult::Error("click: " + objectName() + " is not enabled");
  button_.Click();
  return AutomationResult::Ok();
}

AutomationResult TScToolbarButtonWidget::Get(const QString& property) {
  if (property.isEmpty() || property.compare("caption", Qt::CaseInsensitive) == 0)
    return AutomationResult::Ok(QString::fromStdString(button_.GetCaption()));
  if (property.compare("down", Qt::CaseInsensitive) == 0) return AutomationResult::Ok(button_.Down() ? "1" : "0");
  return AutomationTarget::Get(property);
}

void TScToolbarButtonWidget::paintEvent(QPaintEvent*) {
  QtCanvas canvas(this);
  PaintSpeedButton(canvas, button_, width(), height());
}

void TScToolbarButtonWidget::enterEvent(QEnterEvent*) { button_.MouseEnter(); }
void TScToolbarButtonWidget::leaveEvent(QEvent*) { button_.MouseLeave(); }

void TScToolbarButtonWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) button_.MouseDown();
}

void TScToolbarButtonWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) button_.MouseUp(rect().contains(event->position().toPoint()));
}

void TScToolbarButtonWidget::changeEvent(QEvent* event) {
  // Qt also sends this event when a parent's change enables or disables this widget, so the button
  // follows both.
  if (event->type() == QEvent::EnabledChange) button_.SetEnabled(ShownEnabled(*this));
  QWidget::changeEvent(event);
}

}  // namespace vandrel
