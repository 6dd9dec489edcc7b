/*
 * Provides the canvas window of a seating picture editor, the small controls it is worked with and
 * the dialog that chooses objects and properties for an apply-to-all. The canvas form holds the
 * seats, while the background and the question about saving belong to a toolbar form, which it
 * creates when shown and deletes with itself. The chosen size is raised to what seats and
 * background need, the paint box takes the result, and the window is fitted around it within the
 * screen. FormResize has to tell those fittings from the operator's own resizing. Seats have a
 * canvas only while a drawing call runs.
 */
#include "seating/SeatingPictureEditor.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <limits>
#include <utility>

#include "controls/ScSpinEdit.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/canvas/QtColor.h"
#include "platform/forms/FormKit.h"
#include "platform/forms/ScreenPlace.h"
#include "platform/os/DialogService.h"
#include "platform/os/SettingsBatch.h"
#include "platform/tables/ScopedEdit.h"
#include "seating/DisplayPaintBox.h"
#include "seating/SeatingHost.h"
#include "seating/SeatingPicture.h"

namespace vandrel {

namespace {}  // namespace

// ---------------------------------------------------------------------------
// Small controls

ColorFaceButton::ColorFaceButton(QWidget* parent, const QString& name) : TScButtonWidget(parent, name) {
  State().SetThemeAware(false);
  SetCaption(QStringLiteral("..."));
}

void ColorFaceButton::SetCaption(const QString& caption) { State().SetCaption(caption.toStdString()); }

void ColorFaceButton::SetFaceColor(Color color) {
  color_ = color;
  ShowFace();
}

// Disabled, or with clNone, the button shows the plain face colour; color_ keeps the chosen one,
// so it comes back when changeEvent sees the button enabled again.
void ColorFaceButton::ShowFace() { State().SetColor(isEnabled() && color_ != clNone ? color_ : clBtnFace); }

void ColorFaceButton::changeEvent(QEvent* event) {
  TScButtonWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) ShowFace();
}

OutlineSample::OutlineSample(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  setFocusPolicy(Qt::NoFocus);
}

void OutlineSample::SetPenColor(Color color) {
  pen_ = color;
  update();
}

void OutlineSample::SetShownWidth(int width) {
  width_ = width;
  update();
}

void OutlineSample::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  const int right = width(), bottom = height();
  // The line is limited to the height of the control, but the number drawn over it is still the
  // full width_.
  const int penWidth = std::min(width_, bottom);
  // Width 0 has to skip the line, because a QPen of width 0 still draws one pixel.
  if (penWidth > 0) {
    painter.setPen(QPen(ToQColor(pen_), penWidth));
    painter.drawLine(0, bottom / 2, right, bottom / 2);
  }
  const QString text = QString::number(width_);
  const QFontMetrics metrics(font());
  painter.setPen(isEnabled() ? palette().color(QPalette::Text) : palette().color(QPalette::Disabled, QPalette::Text));
  painter.drawText((right - metrics.horizontalAdvance(text)) / 2, (bottom - metrics.height()) / 2 + metrics.ascent(),
                   text);
}

OutlineUpDown::OutlineUpDown(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (bool up : {true, false}) {
    auto* button = new Button(this, name + (up ? QStringLiteral("Up") : QStringLiteral("Down")));
    button->SetCaption(up ? QStringLiteral("\u25B4") : QStringLiteral("\u25BE"));
    button->setFixedSize(16, 11);
    button->setAutoRepeat(true);
    // The handler is looked up at each click, so it may be assigned after construction. With
    // auto-repeat a held button calls it again and again, and each call stands for one step up or
    // down.
    button->OnClick = [this, up](QObject*) {
      if (OnChangingEx) OnChangingEx(up);
    };
    layout->addWidget(button);
  }
}

KeyPad::KeyPad(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  setFocusPolicy(Qt::StrongFocus);
}

void KeyPad::SetImage(int image) {
  if (image != 0 && image != 1) return;
  image_ = image;
  update();
}

void KeyPad::keyPressEvent(QKeyEvent* event) {
  // Without a handler the key takes Qt's normal way to the parent. With one, every key is accepted
  // here, including those the handler has no use for.
  if (!OnKeyDown) return QWidget::keyPressEvent(event);
  OnKeyDown(event->key(), event->modifiers());
  event->accept();
}

void KeyPad::paintEvent(QPaintEvent*) {
  // Picture 0: four arrows for moving and sizing; picture 1: the arrows greyed.
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), hasFocus() ? palette().highlight() : palette().button());
  const QColor ink =
      image_ == 0 && isEnabled() ? palette().color(QPalette::ButtonText) : palette().color(QPalette::Mid);
  painter.setBrush(ink);
  painter.setPen(Qt::NoPen);
  const QPointF c(width() / 2.0, height() / 2.0);
  // The arrows fit the shorter side less a margin of 2: a pad of 40 by 30 gives r = 13. One upward
  // triangle is then drawn four times, turned by 90 degrees each time about the centre.
  const double r = std::min(width(), height()) / 2.0 - 2;
  for (int turn = 0; turn < 4; ++turn) {
    painter.save();
    painter.translate(c);
    painter.rotate(90.0 * turn);
    const QPointF tip(0, -r), left(-r / 3, -r / 3), right(r / 3, -r / 3);
    painter.drawPolygon(QPolygonF({tip, left, right}));
    painter.restore();
  }
}

// ---------------------------------------------------------------------------
// The canvas window

TEditVRSeatingForm* EditVRSeatingForm = nullptr;
TEditVRSeatingToolbarForm* EditVRSeatingToolbarForm = nullptr;

class EditorPaintBox : public DisplayPaintBox {
 public:
  using DisplayPaintBox::DisplayPaintBox;
  std::function<void()> OnDblClick;

 protected:
  void mouseDoubleClickEvent(QMouseEvent*) override {
    if (OnDblClick) OnDblClick();
  }
};

TEditVRSeatingForm::TEditVRSeatingForm(QWidget* owner, const SeatingPictureEditorContext& context)
    : Form(owner, QStringLiteral("EditVRSeatingForm")), context_(context) {
  // The end iterator means that no seat is selected.
  SelectedSeat = Seats.end();
  panel_ = new QScrollArea(this);
  panel_->setObjectName(QStringLiteral("Panel2"));
  panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel_->setLineWidth(1);
  panel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel_);
  auto* box = new EditorPaintBox(nullptr);
  box->setObjectName(QStringLiteral("ThePaintBox"));
  box->OnDblClick = [this] { ShowToolBarClick(); };
  paintBox_ = box;
  // The view keeps its own size; the scroll area only shows it.
  panel_->setWidgetResizable(false);
  panel_->setWidget(paintBox_);
  paintBox_->SetFullPaint([this](Canvas& canvas, int w, int h) { Paint(canvas, w, h); });
  SetClientSize(542, 316);
  // The layout has to run before the viewport is measured, otherwise chosenSize_ would not be the
  // room the sized window really offers.
  layout->activate();
  chosenSize_ = panel_->maximumViewportSize();
  paintBox_->resize(chosenSize_);
  SetCaption(LoadStr(strVrsEditorCaption));
  paintBox_->setToolTip(LoadStr(strVrsShowToolbarHint).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  if (SettingsRegistry)
    move(ReadRegistryInteger("EditVRSeatingFormLeft", x()), ReadRegistryInteger("EditVRSeatingFormTop", y()));
  OnShow = [this](QObject*) { FormShow(); };
  // Assigned after the first sizing above, so that FormResize does not answer it.
  OnResize = [this](QObject*) { FormResize(); };
  OnHide = [this](QObject*) { FormHide(); };
  OnCloseQuery = [this](QObject*, bool& canClose) { FormCloseQuery(canClose); };
  EditVRSeatingForm = this;
}

TEditVRSeatingForm::~TEditVRSeatingForm() {
  // A settings file that cannot be written loses these values, nothing else.
  if (SettingsRegistry) {
    // A destructor must not let an exception out, as that would end the program, so a failed write
    // is dropped here and the teardown below still runs.
    try {
      SettingsStore& store = OpenedSettingsRegistry();
      SettingsBatch batch(store);
      store.WriteInteger("EditVRSeatingFormLeft", x());
      store.WriteInteger("EditVRSeatingFormTop", y());
      batch.Commit();
    } catch (const std::exception&) {
    }
  }
  // The toolbar was given a reference to this form, so it is deleted while Seats and the other
  // members still exist.
  delete toolbar_;
  toolbar_ = nullptr;
  SetSeatsCanvas(nullptr);
  if (EditVRSeatingForm == this) EditVRSeatingForm = nullptr;
}

void TEditVRSeatingForm::FormShow() {
  // Showing the form again after hiding it keeps the toolbar it already has, together with the
  // view being edited.
  if (toolbar_) return;
  // The toolbar is the editor's own window: it stays above the editor and,
  // while the editor is modal, takes input as the editor does (a window of
  // any other owner is blocked then). It is shown once the window system
  // shows the editor: a window manager takes a window as another's only once
  // it has taken that other one.
  toolbar_ = new TEditVRSeatingToolbarForm(this, *this);
  EditVRSeatingToolbarForm = toolbar_;
  // The window exists but is not on screen yet, so eventFilter waits for its first expose event
  // and shows the toolbar then.
  if (QWindow* window = windowHandle(); window && !window->isExposed()) {
    window->installEventFilter(this);
    return;
  }
  ShowToolbarFirst();
}

bool TEditVRSeatingForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
    // The filter is removed first, so later expose events do not bring the toolbar up again.
    watched->removeEventFilter(this);
    ShowToolbarFirst();
  }
  return Form::eventFilter(watched, event);
}

void TEditVRSeatingForm::ShowToolbarFirst() {
  // A double-click on the picture may have shown the toolbar already; it is then neither moved nor
  // given the focus.
  if (!toolbar_ || toolbar_->isVisible()) return;
  toolbar_->show();
  PlaceToolbar();
  // The editor is worked from its toolbar, so the toolbar takes the focus:
  // a window manager may otherwise open it below the window it has focused.
  toolbar_->raise();
  toolbar_->activateWindow();
}

void TEditVRSeatingForm::PlaceToolbar() {
  // Beside the editor (right, below, left or above it, as the editor's
  // screen has room), so that it hides none of the picture it edits; shown
  // first, it has the editor's size for the view it loaded.
  const QScreen* editorScreen = screen();
  if (!editorScreen) return;
  // geometry() leaves out the title bar and borders, so the expected frame is added to keep the
  // toolbar clear of them too.
  const QRect editorFrame = geometry().marginsAdded(ExpectedFrame(this));
  const QSize size = toolbar_->size();
  const HallPlace place = PlaceClearOf(size, size, ExpectedFrame(toolbar_), editorFrame, {editorFrame},
                                       {editorScreen->availableGeometry()});
  toolbar_->move(place.client.topLeft());
}

void TEditVRSeatingForm::ShowToolBarClick() {
  if (!toolbar_) return FormShow();
  toolbar_->show();
  toolbar_->raise();
}

void TEditVRSeatingForm::FormHide() {
  // Every post went straight to the table files; nothing is buffered.
}

void TEditVRSeatingForm::FormCloseQuery(bool& canClose) {
  // Only a cancelled save question keeps the editor open; any other answer, or having no toolbar,
  // lets it close.
  canClose = !toolbar_ || toolbar_->SaveIfModified(true) != kModalCancel;
}

void TEditVRSeatingForm::SetSeatsCanvas(Canvas* canvas) {
  for (auto& [number, seat] : Seats) seat.SetCanvas(canvas);
}

// The canvas is good only inside the DrawInto callback, so the seats are attached for the length
// of draw and detached before it returns. Code that draws a seat outside Paint has to go through
// here.
void TEditVRSeatingForm::DrawIntoBox(const std::function<void()>& draw) {
  paintBox_->DrawInto([&](Canvas& canvas, int, int) {
    SetSeatsCanvas(&canvas);
    draw();
    SetSeatsCanvas(nullptr);
  });
}

void TEditVRSeatingForm::Paint(Canvas& canvas, int width, int height) {
  const Color background = toolbar_ ? toolbar_->ViewBackgroundColor : 255;
  canvas.SetBrush(Brush{background, BrushStyle::Solid});
  canvas.FillRect(Rect{0, 0, width, height});
  if (toolbar_ && !toolbar_->BackgroundPicture.IsEmpty()) {
    const Picture& picture = toolbar_->BackgroundPicture;
    const int w = picture.Width(), h = picture.Height();
    const int left = (width - w) / 2, top = (height - h) / 2;
    picture.Draw(canvas, Rect{left, top, left + w, top + h});
  }
  SetSeatsCanvas(&canvas);
  // ShownSeat 0 draws every seat; any other value draws just the seat with that number.
  for (auto& [number, seat] : Seats)
    if (ShownSeat == 0 || ShownSeat == number) seat.DrawAll();
  SetSeatsCanvas(nullptr);
}

void TEditVRSeatingForm::RepaintPicture() { paintBox_->Repaint(); }

void TEditVRSeatingForm::BlinkTick() {
  // Only each second call flips the phase: the first raises BlinkCount to 1 and returns, the
  // second brings it to 2, resets it and draws. A full on and off cycle therefore takes four
  // calls.
  if (++BlinkCount < 2) return;
  BlinkCount = 0;
  BlinkPhase = !BlinkPhase;
  DrawIntoBox([this] {
    for (auto& [number, seat] : Seats)
      for (int object = 0; object < GEVrsSeat::kObjectCount; ++object)
        if (seat.IsObjectBlinking(object)) seat.DrawObject(object, BlinkPhase);
  });
}

void TEditVRSeatingForm::GetSeatBounds(std::uint32_t& minX, std::uint32_t& maxX, std::uint32_t& minY,
                                       std::uint32_t& maxY) const {
  // The limits start crossed, so without seats the minimum stays above the maximum. Callers have
  // to test for that before they subtract, as the unsigned difference would wrap.
  minX = minY = std::numeric_limits<std::uint32_t>::max();
  maxX = maxY = 0;
  for (const auto& [number, seat] : Seats) {
    std::uint32_t lo, hi;
    seat.GetXRange(lo, hi);
    minX = std::min(minX, lo);
    maxX = std::max(maxX, hi);
    seat.GetYRange(lo, hi);
    minY = std::min(minY, lo);
    maxY = std::max(maxY, hi);
  }
}

QSize TEditVRSeatingForm::MinimumPaintBoxSize() const {
  std::uint32_t minX, maxX, minY, maxY;
  GetSeatBounds(minX, maxX, minY, maxY);
  // Without a used object the span is taken as 1.
  const int spanX = maxX >= minX ? static_cast<int>(std::min<std::uint32_t>(maxX - minX, 1u << 20)) : 1;
  // The cap of 1 << 20 is applied while the span is still unsigned, so that the conversion to int
  // cannot overflow.
  const int spanY = maxY >= minY ? static_cast<int>(std::min<std::uint32_t>(maxY - minY, 1u << 20)) : 1;
  int w = std::max(1, spanX), h = std::max(1, spanY);
  if (toolbar_ && !toolbar_->BackgroundPicture.IsEmpty()) {
    w = std::max(w, toolbar_->BackgroundPicture.Width());
    h = std::max(h, toolbar_->BackgroundPicture.Height());
  }
  return {w, h};
}

// chosenSize_ itself is not raised, so the view can shrink back to it once seats or background
// need less. A chosen 500 by 300 with a least size of 640 by 200 gives 640 by 300.
QSize TEditVRSeatingForm::ViewSize() const { return chosenSize_.expandedTo(MinimumPaintBoxSize()); }

// What the window has around the view, measured as if no scroll bars were shown, so the result
// does not change when they appear.
QSize TEditVRSeatingForm::WindowExtra() const { return size() - panel_->maximumViewportSize(); }

QSize TEditVRSeatingForm::ScreenRoom() const {
  const QScreen* shownOn = screen();
  if (!shownOn) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  // The lower limit of 1 by 1 keeps the size usable even if the frame takes up the whole available
  // area.
  return shownOn->availableGeometry().marginsRemoved(ExpectedFrame(this)).size().expandedTo(QSize(1, 1));
}

QSize TEditVRSeatingForm::LeastWindowSize() const {
  // The window never needs to be smaller than the view's least size, nor
  // can it be larger than its screen: there the view scrolls.
  return (MinimumPaintBoxSize() + WindowExtra()).boundedTo(ScreenRoom());
}

void TEditVRSeatingForm::FitWindowToView() {
  const QSize least = LeastWindowSize();
  // With 2 pixels of extra and room for 1000 by 700, a view of 500 by 300 gives a window of 502 by
  // 302, while a view of 1500 by 300 gives 1000 by 302 and scrolls. Raising to least last cannot
  // pass the screen, because least is already limited to the same room.
  const QSize wanted = (paintBox_->size() + WindowExtra()).boundedTo(ScreenRoom()).expandedTo(least);
  // Set before setMinimumSize, which can itself resize the window, so that FormResize does not
  // take the change for the operator's. The old value is put back at the end because this can run
  // nested, through FormResize and UpdateMinimumSize.
  const bool wasSizing = std::exchange(sizing_, true);
  setMinimumSize(least);
  if (wanted != size()) {
    // A window system may report the size later; it is the editor's too.
    askedSizes_.push_back(wanted);
    resize(wanted);
  }
  if (auto* l = layout()) l->activate();
  sizing_ = wasSizing;
}

void TEditVRSeatingForm::UpdateMinimumSize() {
  const QSize view = ViewSize();
  if (view != paintBox_->size()) paintBox_->resize(view);
  // For a view larger than the screen the first test stays true, but FitWindowToView then finds
  // the wanted size already in place and does not resize, so the calls between it and FormResize
  // come to an end.
  if (view + WindowExtra() != size() || LeastWindowSize() != minimumSize()) FitWindowToView();
  if (toolbar_) toolbar_->ShowViewSize(view.width(), view.height());
}

void TEditVRSeatingForm::SetPictureSize(int width, int height) {
  // Negative input counts as 0, and ViewSize then raises it to the least size. The toolbar is told
  // the size really taken, which can differ from the one asked for.
  chosenSize_ = QSize(std::max(width, 0), std::max(height, 0));
  paintBox_->resize(ViewSize());
  FitWindowToView();
  if (toolbar_) toolbar_->ShowViewSize(paintBox_->width(), paintBox_->height());
}

void TEditVRSeatingForm::FormResize() {
  if (auto* l = layout()) l->activate();
  // A report can skip sizes that were overtaken: with A and B asked for and only B reported, both
  // entries are dropped below. A size that matches no entry is taken as the operator's.
  const auto asked = std::find(askedSizes_.begin(), askedSizes_.end(), size());
  if (sizing_) {
    // The editor sizes the window: the view keeps its size.
  } else if (asked != askedSizes_.end()) {
    // The editor's own size, reported back by the window system.
    askedSizes_.erase(askedSizes_.begin(), asked + 1);
  } else {
    // The operator sized the window: the view takes the room it shows.
    askedSizes_.clear();
    chosenSize_ = panel_->maximumViewportSize();
  }
  // Before the toolbar exists only the chosen size is recorded; fitting and centring wait for it.
  if (!toolbar_) return;
  // Runs before CenterSeats, which centres in the paint box and so needs its final size.
  UpdateMinimumSize();
  CenterSeats();
  toolbar_->RefreshObjectDisplays();
}

void TEditVRSeatingForm::CenterSeats() {
  std::uint32_t minX, maxX, minY, maxY;
  GetSeatBounds(minX, maxX, minY, maxY);
  if (!Seats.empty() && maxX >= minX) {
    // The bounds become signed before the subtraction because the shift can go left or up, which
    // unsigned arithmetic would turn into a huge number.
    const auto sMinX = static_cast<std::int32_t>(minX), sMaxX = static_cast<std::int32_t>(maxX);
    const auto sMinY = static_cast<std::int32_t>(minY), sMaxY = static_cast<std::int32_t>(maxY);
    // A box 542 wide with seats from 50 to 250 gives (542 + 50 - 250) / 2 - 50 = 121, so they move
    // to 171 to 371 with 171 free on both sides.
    const std::int32_t dx = (paintBox_->width() + sMinX - sMaxX) / 2 - sMinX;
    const std::int32_t dy = (paintBox_->height() + sMinY - sMaxY) / 2 - sMinY;
    for (auto& [number, seat] : Seats) {
      seat.MoveX(dx);
      seat.MoveY(dy);
    }
  }
  // Repaints without seats too, since the background is centred in the same box.
  RepaintPicture();
}

// ---------------------------------------------------------------------------
// The apply-to-all dialog

TEditVRSAllForm::TEditVRSAllForm(QWidget* owner) : Form(owner, QStringLiteral("EditVRSAllForm")) {
  SetCaption(LoadStr(strVrsAllCaption));
  SetPosition(Position::OwnerFormCenter);
  SetClientSize(330, 250);
  auto* objects =
      formkit::MakeGroup(this, QStringLiteral("SelectObjectsGroupBox"), LoadStr(strVrsAllObjectGroup), 8, 8, 110, 130);
  auto* properties =
      formkit::MakeGroup(this, QStringLiteral("PropertyGroupBox"), LoadStr(strVrsAllPropertyGroup), 124, 8, 198, 200);
  // Each box gets the same left edge and size inside its parent, so only the row differs. The
  // caller's parent decides whether y counts from a group box or from the form.
  auto make = [](QWidget* parent, const char* name, int text, bool checked, int y) {
    auto* box = new CheckBox(parent, QString::fromLatin1(name));
    box->SetCaption(LoadStr(text));
    box->SetChecked(checked);
    box->setGeometry(8, y, 180, 20);
    return box;
  };
  PresentCheckBox = make(objects, "PresentCheckBox", strVrsAllPresent, true, 20);
  YesCheckBox = make(objects, "YesCheckBox", strVrsAllYes, true, 44);
  NoCheckBox = make(objects, "NoCheckBox", strVrsAllNo, true, 68);
  AbstainCheckBox = make(objects, "AbstainCheckBox", strVrsAllAbstain, true, 92);
  ShapeCheckBox = make(properties, "ShapeCheckBox", strVrsAllShape, true, 20);
  OnColorCheckBox = make(properties, "OnColorCheckBox", strVrsAllOnColor, true, 40);
  OffColorCheckBox = make(properties, "OffColorCheckBox", strVrsAllOffColor, true, 60);
  // The angle starts unticked, unlike the other properties, so it is included only when the
  // operator asks for it.
  AngleCheckBox = make(properties, "AngleCheckBox", strVrsAllAngle, false, 80);
  OnOutlineWidthCheckBox = make(properties, "OnOutlineWidthCheckBox", strVrsAllOnOutlineWidth, true, 100);
  OnOutlineColorCheckBox = make(properties, "OnOutlineColorCheckBox", strVrsAllOnOutlineColor, true, 120);
  OffOutlineWidthCheckBox = make(properties, "OffOutlineWidthCheckBox", strVrsAllOffOutlineWidth, true, 140);
  OffOutlineColorCheckBox = make(properties, "OffOutlineColorCheckBox", strVrsAllOffOutlineColor, true, 160);
  SizeCheckBox = make(properties, "SizeCheckBox", strVrsAllSize, true, 180);
  PromptCheckBox = make(this, "PromptCheckBox", strVrsAllPrompted, false, 150);
  // This box sits on the form itself, so it is moved from the left edge of 8 that make gives to
  // 16.
  PromptCheckBox->move(16, 150);
  OKButton = formkit::MakeButton(this, QStringLiteral("OKButton"), LoadStr(strOk62), 160, 218, 75);
  // The form only collects ticks: the modal result tells whoever opened it whether to read the
  // check boxes, and nothing is changed from here.
  OKButton->SetModalResult(kModalOk);
  OKButton->SetDefault(true);
  CancelButton = formkit::MakeButton(this, QStringLiteral("CancelButton"), LoadStr(strCancel63), 245, 218, 75);
  CancelButton->SetModalResult(kModalCancel);
  CancelButton->SetCancel(true);
}

}  // namespace vandrel
