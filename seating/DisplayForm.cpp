/*
 * Builds and runs a top-level window with five stacked pages: speaker and reply lists, vote
 * result, vote time, welcome and vote summary. The widgets double as the record of the current
 * look: the Apply methods push a settings struct into fonts, colours and members, and the Get
 * methods read it back from there. Content takes another path, with Draw copying one part of the
 * state behind Shown() into the labels and meters. The vote table and seating picture draw through
 * two paint boxes, either in full or as progress drawn over what is there. The widgets have to
 * exist before settings, captions or list sources are applied, and the window's place is settled
 * when it is shown.
 */
#include "seating/DisplayForm.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <climits>

#include "database/DataModule2.h"
#include "database/DataModule3.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "engine/TimeTexts.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/forms/ScreenPlace.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/Paths.h"
#include "platform/os/SettingsBatch.h"
#include "seating/DisplayLayoutEditor.h"

namespace vandrel {

// Points to the first form constructed, until that form is destroyed. A further instance leaves it
// alone, both when it is built and when it goes.
TDisplayForm* DisplayForm = nullptr;
// Null while no layout editor is open, which resizeEvent relies on before it reports new panel
// heights.
DisplayLayoutEditor* ConfigureMainDisplayForm = nullptr;

namespace {

// The weight is reduced to two values, 700 or 400, which IsBold turns back into the same flag, so
// a bold setting survives being applied and read again.
Font MakeFont(const std::string& name, int height, bool bold, TColor color) {
  Font font;
  font.name = name;
  font.height = height;
  font.weight = bold ? 700 : 400;
  font.color = color;
  return font;
}

// A font's face, weight and colour changed; its size stays.
void SetFontLook(TScLabelWidget* label, const std::string& name, bool bold, TColor color) {
  // The new font is complete before SetFont runs, so the old height has been copied by the time
  // the label's font is replaced.
  const Font& old = label->Label().GetFont();
  label->Label().SetFont(MakeFont(name, old.height, bold, color));
}

// For labels whose size is itself a setting, namely those of the speaker page's header and the two
// general ones of its footer.
void SetFontLookAndSize(TScLabelWidget* label, const std::string& name, bool bold, TColor color, int height) {
  label->Label().SetFont(MakeFont(name, height, bold, color));
}

// Weights between 400 and 700 count as not bold: 600 reads as false and would be written back as
// 400.
bool IsBold(const Font& font) { return font.weight >= 700; }

// Turns the stored bevel code into a frame style: 0 is lowered, 1 raised, 2 none. BevelOf is the
// reverse, so a new code has to be added to both.
void SetBevel(TScPanel* panel, std::int32_t bevel) {
  // Any other code leaves the bevel as it is.
  if (bevel == 0) panel->State().SetBorderOuter(fsLowered);
  if (bevel == 1) panel->State().SetBorderOuter(fsRaised);
  if (bevel == 2) panel->State().SetBorderOuter(fsNone);
}

// A frame style other than lowered or raised is reported as 2, so after a read and an apply such a
// panel ends up with no bevel.
std::int32_t BevelOf(const TScPanel* panel) {
  switch (panel->State().BorderOuter()) {
    case fsLowered: return 0;
    case fsRaised: return 1;
    default: return 2;
  }
}

TScPanel* NewPanel(QWidget* parent, const char* name, TColor color, TFrameStyleEx bevel) {
  auto* panel = new TScPanel(parent, QString::fromLatin1(name));
  panel->State().SetBorderOuter(bevel);
  panel->State().SetColor(color);
  return panel;
}

// The page's index is its place in the order of these calls, since addWidget appends. ShowPage,
// ShowVotePage and SelectVoteResultView work with those indexes, so a new page belongs at the end
// unless the numbers are changed too.
QWidget* NewPage(QStackedWidget* notebook, const char* name) {
  auto* page = new QWidget(notebook);
  page->setObjectName(QString::fromLatin1(name));
  notebook->addWidget(page);
  return page;
}

void SetCaption(TScLabelWidget* label, const QString& text) { label->Label().SetCaption(text.toStdString()); }

// The position is the channel number used by the label arrays: channel 0 gives the object name
// CurrentSpeakerChannelOneScLabel, channel 3 gives CurrentSpeakerPlatformScLabel.
const char* const kChannelNames[4] = {"ChannelOne", "ChannelTwo", "ChannelThree", "Platform"};

// The list grids' fields, in entry order.
const char* const kListFields[4] = {"SeatNumber", "DelegateName", "DelegateOrganisation", "DelegateFunction"};

}  // namespace

GreetingImage::GreetingImage(QWidget* parent, const GreetingPicture& greeting) : QWidget(parent), greeting_(greeting) {
  setObjectName(QStringLiteral("GreetingsImage"));
}

// Draws the picture at its own size in the middle of the widget, without scaling. A picture 300
// wide in a widget 100 wide starts at -100, so the same amount is cut off on both sides.
void GreetingImage::paintEvent(QPaintEvent*) {
  const Picture& picture = greeting_.picture;
  if (picture.IsEmpty()) return;
  const int pw = picture.Width(), ph = picture.Height();
  // Right and bottom are computed as the start plus the picture's size, so rounding cannot stretch
  // it: width 101 and picture 50 give left 25 and right 75, still 50 wide.
  const Rect dest{(width() - pw) / 2, (height() - ph) / 2, (width() - pw) / 2 + pw, (height() - ph) / 2 + ph};
  QtCanvas canvas(this);
  // The transparent flag has an effect on bitmaps alone. Any other kind of picture draws itself
  // and the flag is ignored.
  if (picture.IsBitmap() && greeting_.transparent) {
    // The bottom-left pixel's colour is the one left out.
    const Bitmap& bitmap = picture.GetBitmap();
    canvas.DrawTransparent(dest, bitmap, Rect{0, 0, pw, ph}, bitmap.Pixel(0, ph - 1));
  } else {
    picture.Draw(canvas, dest);
  }
}

TDisplayForm::TDisplayForm(SeatingHost& host) : QWidget(nullptr, Qt::Window), host_(host) {
  setObjectName(QStringLiteral("DisplayForm"));
  setMinimumSize(kLeastSize);
  resize(618, 410);
  // Has to come first: the calls below write to the labels, panels, grids and paint boxes created
  // here.
  CreateComponents();
  DisplayNotebook->setCurrentIndex(kWelcomePage);
  SetCaptions();
  // Without a speaker list from the host the grids stay unconnected, and the reply source is not
  // asked for either.
  if (DataSource* speakers = host_.SpeakerListSource()) SetListSources(speakers, host_.ReplyListSource());
  if (SettingsRegistry) {
    // The size is restored before the pages are laid out by the settings, so that layout already
    // works with the remembered window size.
    RestoreGeometry();
    LoadAndApplySettings();
  } else {
    // Without the settings (tests, tools) the pages take the defaults.
    ApplyConferenceProperty(true, {});
    ApplyVoteHeaderProperty(true, {});
    ApplyVoteTimeProperty(true, {});
    ApplyWelcomeProperty(true, {});
    ApplyVoteSummaryProperty(true, {});
  }
  // A plain white background with no image, until StartSeatingVote sets the one belonging to the
  // selected view.
  seating_.SetBackground(clWhite, {});
  if (DisplayForm == nullptr) DisplayForm = this;
  // Several forms may exist, but the one whose claim the host accepts is the one that resets the
  // conference state and may show itself at the start. It stays hidden then if the host wants the
  // display during votes alone.
  if (host_.ClaimProgramDisplay(this)) {
    host_.ResetConferenceState();
    if (host_.DisplayFormShown() && !host_.OnlyShowMainDisplayDuringVote()) ShowDisplay(DisplayOpener::Program);
  }
}

TDisplayForm::~TDisplayForm() {
  // The destructor stores the place itself, because by the time QWidget's own destructor hides a
  // visible window, this class's hideEvent can no longer be called.
  if (SettingsRegistry) StoreGeometry();
  host_.ReleaseProgramDisplay(this);
  // A second form must not clear the pointer that belongs to the first.
  if (DisplayForm == this) DisplayForm = nullptr;
}

// Labels are transparent so that the colour set on their panel shows behind the text. Accelerator
// marks are off so that an ampersand in a name or matter is shown as text.
TScLabelWidget* TDisplayForm::NewLabel(QWidget* parent, const char* name) {
  auto* label = new TScLabelWidget(parent, QString::fromLatin1(name));
  label->Label().SetTransparent(true);
  label->Label().SetShowAccelChar(false);
  return label;
}

// Creates the pages in index order, 0 to 4, with three further pages in VoteNotebook: 0 the table,
// 1 the bar graph, 2 the seating picture. Fonts set here are starting values, and the notebooks'
// signals are connected last.
void TDisplayForm::CreateComponents() {
  DisplayNotebook = new QStackedWidget(this);
  DisplayNotebook->setObjectName(QStringLiteral("DisplayNotebook"));

  // Page 0: header, the two lists, footer.
  QWidget* speakerPage = NewPage(DisplayNotebook, "SpeakerQueue");
  SpeakerQueueHeaderPanel_ = NewPanel(speakerPage, "SpeakerQueueHeaderPanel", clBtnFace, fsLowered);
  MatterLabelCaption_ = NewLabel(SpeakerQueueHeaderPanel_, "MatterLabelCaption");
  MatterLabel_ = NewLabel(SpeakerQueueHeaderPanel_, "MatterLabel");
  QueueHeaderLabel1_ = NewLabel(SpeakerQueueHeaderPanel_, "QueueHeaderLabel1");
  NumberOfSpeakersInQueueLabel_ = NewLabel(SpeakerQueueHeaderPanel_, "NumberOfSpeakersInQueueLabel");
  NumberOfSpeakersInQueueLabel_->Label().SetAlignment(taRightJustify);
  QueueHeaderLabel2_ = NewLabel(SpeakerQueueHeaderPanel_, "QueueHeaderLabel2");
  NumberOfReplicatesLabel_ = NewLabel(SpeakerQueueHeaderPanel_, "NumberOfReplicatesLabel");
  SpeakerQueueListPanel_ = NewPanel(speakerPage, "SpeakerQueueListPanel", clBtnFace, fsNone);
  // The loop runs over the addresses of the two members, so it can fill each one and also tell
  // which it is on when choosing the object name.
  for (TScDBGridWidget** grid : {&SpeakerListTable_, &ReplyListTable_}) {
    *grid = new TScDBGridWidget(SpeakerQueueListPanel_, grid == &SpeakerListTable_ ? QStringLiteral("SpeakerListTable")
                                                                                   : QStringLiteral("ReplyListTable"));
    TScDBGrid& state = (*grid)->State();
    state.ReadOnly = true;
    state.SetOptions(dgTitles | dgColLines | dgRowLines);
    // The columns are built by hand from the field names, as no data source is connected yet.
    // ShowListSources later renews the titles for the source it connects.
    std::vector<TScGridColumn> columns;
    for (const char* field : kListFields) {
      TScGridColumn column;
      column.fieldName = field;
      column.title = DisplayGridColumnTitle(field);
      column.width = 50;
      columns.push_back(std::move(column));
    }
    state.SetColumns(std::move(columns));
    (*grid)->setFocusPolicy(Qt::NoFocus);
  }
  SpeakerQueueFooterPanel_ = NewPanel(speakerPage, "SpeakerQueueFooterPanel", clBtnFace, fsLowered);
  NowSpeaksLabel_ = NewLabel(SpeakerQueueFooterPanel_, "NowSpeaksLabel");
  CurrentSpeakersLabel_ = NewLabel(SpeakerQueueFooterPanel_, "CurrentSpeakersLabel");
  // Without automatic sizing the label keeps the size the layout gives it, whatever the length of
  // its text.
  CurrentSpeakersLabel_->Label().SetAutoSize(false);
  for (int c = 0; c < 4; ++c) {
    const std::string channel = kChannelNames[c];
    CurrentSpeaker_[c] = NewLabel(SpeakerQueueFooterPanel_, ("CurrentSpeaker" + channel + "ScLabel").c_str());
    CurrentOrganisation_[c] = NewLabel(SpeakerQueueFooterPanel_, ("CurrentOrganisation" + channel + "ScLabel").c_str());
    CurrentSpeakerTime_[c] = NewLabel(SpeakerQueueFooterPanel_, ("CurrentSpeakerTime" + channel + "ScLabel").c_str());
  }
  for (QWidget* panel :
       {static_cast<QWidget*>(SpeakerQueueHeaderPanel_), static_cast<QWidget*>(SpeakerQueueFooterPanel_)}) {
    // The form watches the header and footer through its event filter, because mouse events on
    // these panels go to the panels and not to the form.
    panel->installEventFilter(this);
    // With tracking off Qt reports mouse movement only while a button is held, so the filter hears
    // of drags and not of each passing of the pointer.
    panel->setMouseTracking(false);
  }

  // Page 1: the two vote headers over the vote notebook.
  QWidget* votePage = NewPage(DisplayNotebook, "VoteResult");
  VoteResultHeaderPanel1_ = NewPanel(votePage, "VoteResultHeaderPanel1", clBtnFace, fsLowered);
  VoteHeaderLabel5_ = NewLabel(VoteResultHeaderPanel1_, "VoteHeaderLabel5");
  VoteHeaderVoteMatterLabel_ = NewLabel(VoteResultHeaderPanel1_, "VoteHeaderVoteMatterLabel");
  VoteHeaderLabel6_ = NewLabel(VoteResultHeaderPanel1_, "VoteHeaderLabel6");
  VoteTimeLeftLabel_ = NewLabel(VoteResultHeaderPanel1_, "VoteTimeLeftLabel");
  VoteResultHeaderPanel2_ = NewPanel(votePage, "VoteResultHeaderPanel2", clBtnFace, fsLowered);
  VoteHeaderYesVoteDescription_ = NewLabel(VoteResultHeaderPanel2_, "VoteHeaderYesVoteDescription");
  VoteHeaderNoVoteDescription_ = NewLabel(VoteResultHeaderPanel2_, "VoteHeaderNoVoteDescription");
  YesVoteHeaderLabel_ = NewLabel(VoteResultHeaderPanel2_, "YesVoteHeaderLabel");
  VoteHeaderYesVoteWeightLabel_ = NewLabel(VoteResultHeaderPanel2_, "VoteHeaderYesVoteWeightLabel");
  AbstainVoteHeaderLabel_ = NewLabel(VoteResultHeaderPanel2_, "AbstainVoteHeaderLabel");
  VoteHeaderAbstainVoteWeightLabel_ = NewLabel(VoteResultHeaderPanel2_, "VoteHeaderAbstainVoteWeightLabel");
  NoVoteHeaderLabel_ = NewLabel(VoteResultHeaderPanel2_, "NoVoteHeaderLabel");
  VoteHeaderNoVoteWeightLabel_ = NewLabel(VoteResultHeaderPanel2_, "VoteHeaderNoVoteWeightLabel");
  for (TScLabelWidget* label :
       {VoteHeaderVoteMatterLabel_, VoteHeaderYesVoteDescription_, VoteHeaderNoVoteDescription_,
        VoteHeaderYesVoteWeightLabel_, VoteHeaderAbstainVoteWeightLabel_, VoteHeaderNoVoteWeightLabel_})
    label->Label().SetAutoSize(false);
  // The heights given on the vote pages matter beyond the start: applying the settings goes
  // through SetFontLook, which changes face, weight and colour and keeps the height set here.
  for (TScLabelWidget* label : {VoteHeaderLabel5_, VoteHeaderVoteMatterLabel_, VoteHeaderLabel6_, VoteTimeLeftLabel_})
    label->Label().SetFont(MakeFont("Arial", -16, true, clBlack));
  for (TScLabelWidget* label : {VoteHeaderYesVoteDescription_, VoteHeaderNoVoteDescription_})
    label->Label().SetFont(MakeFont("Arial", -13, true, clBlack));
  for (TScLabelWidget* label : {YesVoteHeaderLabel_, VoteHeaderYesVoteWeightLabel_, AbstainVoteHeaderLabel_,
                                VoteHeaderAbstainVoteWeightLabel_, NoVoteHeaderLabel_, VoteHeaderNoVoteWeightLabel_})
    label->Label().SetFont(MakeFont("Arial", -16, true, clBlack));

  VoteNotebook = new QStackedWidget(votePage);
  VoteNotebook->setObjectName(QStringLiteral("VoteNotebook"));
  Panel1_ = NewPanel(NewPage(VoteNotebook, "VoteResultTable"), "Panel1", clWindow, fsNone);
  VoteResultTablePaintBox_ = new DisplayPaintBox(Panel1_);
  VoteResultTablePaintBox_->setObjectName(QStringLiteral("VoteResultTablePaintBox"));
  BarGraphVotePanel_ = NewPanel(NewPage(VoteNotebook, "VoteResultBarGraph"), "BarGraphVotePanel", clBtnFace, fsNone);
  // As with the grids, the addresses tell the loop which meter it is creating. Each starts at 0
  // and gets its value from the totals in Draw and its colours from the vote header settings.
  for (TScMeterWidget** meter : {&YesVoteScMeter_, &AbstainVoteScMeter_, &NoVoteScMeter_}) {
    const char* name = meter == &YesVoteScMeter_       ? "YesVoteScMeter"
                       : meter == &AbstainVoteScMeter_ ? "AbstainVoteScMeter"
                                                       : "NoVoteScMeter";
    *meter = new TScMeterWidget(BarGraphVotePanel_, QString::fromLatin1(name));
    TScMeter& state = (*meter)->State();
    state.SetDirection(dirUp);
    state.SetMin(0);
    state.SetMax(101);
    state.SetShowPercent(false);
    state.SetValue(0);
  }
  TotalVoteWeightLabelHeader_ = NewLabel(BarGraphVotePanel_, "TotalVoteWeightLabelHeader");
  TotalVoteWeightLabel_ = NewLabel(BarGraphVotePanel_, "TotalVoteWeightLabel");
  for (TScLabelWidget* label : {TotalVoteWeightLabelHeader_, TotalVoteWeightLabel_})
    label->Label().SetFont(MakeFont("Arial", -16, true, clBlack));
  Panel5_ = NewPanel(NewPage(VoteNotebook, "VoteResultGraphic"), "Panel5", clBtnFace, fsNone);
  VoteResultSeatingPaintBox_ = new DisplayPaintBox(Panel5_);
  VoteResultSeatingPaintBox_->setObjectName(QStringLiteral("VoteResultSeatingPaintBox"));

  // Page 2: the vote time.
  ShowVoteTimePanel_ = NewPanel(NewPage(DisplayNotebook, "VoteResultTime"), "ShowVoteTimePanel", clBtnFace, fsNone);
  VoteShowTimeCaptionLabel_ = NewLabel(ShowVoteTimePanel_, "VoteShowTimeCaptionLabel");
  VoteShowTimeCaptionLabel_->Label().SetFont(MakeFont("Times", -35, true, clBlack));
  VoteShowTimeTimeLabel_ = NewLabel(ShowVoteTimePanel_, "VoteShowTimeTimeLabel");
  VoteShowTimeTimeLabel_->Label().SetFont(MakeFont("Times New Roman", -43, true, clBlack));
  // Centred because its text changes in width as the time runs. Draw lays the page out again after
  // each new text for the same reason.
  VoteShowTimeTimeLabel_->Label().SetAlignment(taCenter);

  // Page 3: welcome.
  WelcomePanel_ = NewPanel(NewPage(DisplayNotebook, "Welcome"), "WelcomePanel", clWhite, fsNone);
  // Created before the label, so that Qt stacks the welcome text above the picture where the two
  // overlap.
  GreetingsImage_ = new GreetingImage(WelcomePanel_, greeting_);
  WelcomeLabel_ = NewLabel(WelcomePanel_, "WelcomeLabel");
  WelcomeLabel_->Label().SetAutoSize(false);
  WelcomeLabel_->Label().SetWordWrap(true);
  WelcomeLabel_->Label().SetAlignment(taCenter);
  WelcomeLabel_->Label().SetFont(MakeFont("Arial", -21, true, clBlack));

  // Page 4: the vote summary.
  SummaryVoteResultPanel_ =
      NewPanel(NewPage(DisplayNotebook, "VoteResultSummary"), "SummaryVoteResultPanel", clBtnFace, fsNone);
  // This order, Yes, No, Abstain, Absent, is the index order of SummaryCaption_ and
  // SummaryResult_. SetCaptions and the totals in Draw rely on it, so all three places must be
  // changed together.
  const char* const summaryNames[4] = {"Yes", "No", "Abstain", "Absent"};
  for (int i = 0; i < 4; ++i) {
    const std::string part = summaryNames[i];
    SummaryCaption_[i] = NewLabel(SummaryVoteResultPanel_, ("Summary" + part + "VoteCaption").c_str());
    SummaryResult_[i] = NewLabel(SummaryVoteResultPanel_, ("Summary" + part + "VoteResult").c_str());
    for (TScLabelWidget* label : {SummaryCaption_[i], SummaryResult_[i]})
      label->Label().SetFont(MakeFont("Arial", -32, true, clBlack));
  }

  // Both paint boxes have to exist by now, since this hands them their drawing functions.
  SetPaintBoxDrawing();
  // A page change re-runs the form's resize handling.
  connect(DisplayNotebook, &QStackedWidget::currentChanged, this, [this] { FormResize(); });
  // Connected this late on purpose: a stacked widget changes its current index when its first page
  // is added, and an earlier connection would have called CenterSeatingPicture before the seating
  // paint box existed.
  connect(VoteNotebook, &QStackedWidget::currentChanged, this, [this] { CenterSeatingPicture(); });
}

// How the vote table and the seating picture draw themselves, now or, while
// the display is hidden, when first shown or read.
void TDisplayForm::SetPaintBoxDrawing() {
  // The full paint reads the rows, table settings and colours at the moment it runs, so changing
  // those members and asking for a repaint is enough. The flag false marks a full drawing, where
  // ShowVoteProgress passes true.
  VoteResultTablePaintBox_->SetFullPaint([this](Canvas& canvas, int w, int h) {
    const bool overflow = PaintVoteResultTable(canvas, w, h, VoteTable, tableRows_,
                                               VoteTablePaint{false, host_.ClosedVote(), VoteResultColors()});
    // The report is made after each such paint, and a display without a listener skips it.
    if (OnVoteTableOverflow) OnVoteTableOverflow(overflow);
  });
  VoteResultSeatingPaintBox_->SetFullPaint([this](Canvas& canvas, int w, int h) {
    // View 0 means that no seating view is selected, so nothing is drawn.
    if (host_.SelectedView() == 0) return;
    // Every full paint (a resize among them) centres first; centring again
    // at the same size moves nothing.
    seating_.Centre(w, h);
    seating_.Paint(canvas, w, h);
    // The canvas belongs to this one paint. Leaving it set would let seating_ draw later through a
    // pointer to a canvas that is gone.
    seating_.SetCanvas(nullptr);
  });
  // Hidden, the table waits to be drawn from copies of its rows and settings,
  // unless the layout editor awaits its report of rows left out; the seating
  // picture waits only while there is none, as it centres itself when drawn.
  VoteResultTablePaintBox_->SetLaterPaint([this]() -> DisplayPaintBox::FullPaint {
    // An empty function means that there is nothing to put off, so the table is drawn at once and
    // the listener gets its report.
    if (OnVoteTableOverflow) return {};
    return
        [table = VoteTable, rows = tableRows_, paint = VoteTablePaint{false, host_.ClosedVote(), VoteResultColors()}](
            Canvas& canvas, int w, int h) { PaintVoteResultTable(canvas, w, h, table, rows, paint); };
  });
  VoteResultSeatingPaintBox_->SetLaterPaint([this]() -> DisplayPaintBox::FullPaint {
    // With a view selected the drawing depends on the live seating_ object, so no copy is offered.
    // Without one the full paint would draw nothing, which the empty function below matches.
    if (host_.SelectedView() != 0) return {};
    return [](Canvas&, int, int) {};
  });
}

// Sets the fixed words from the string table and empties or zeroes the changing ones, so that no
// label shows its component name or an old value before Draw first writes to it.
void TDisplayForm::SetCaptions() {
  setWindowTitle(LoadStr(strDisplayCaption));
  SetCaption(MatterLabelCaption_, LoadStr(strDisplayMatter));
  SetCaption(QueueHeaderLabel1_, LoadStr(strDisplaySpeakerList));
  SetCaption(QueueHeaderLabel2_, LoadStr(strDisplayReplyList));
  SetCaption(NumberOfSpeakersInQueueLabel_, QStringLiteral("0"));
  SetCaption(NumberOfReplicatesLabel_, QStringLiteral("0"));
  SetCaption(NowSpeaksLabel_, LoadStr(strDisplayNowSpeaking));
  SetCaption(VoteShowTimeCaptionLabel_, LoadStr(strDisplayTimeToVote));
  SetCaption(TotalVoteWeightLabelHeader_, LoadStr(strDisplayTotalVoteWeight));
  SetCaption(VoteHeaderLabel5_, LoadStr(strDisplayMatter));
  SetCaption(VoteHeaderLabel6_, LoadStr(strDisplayVoteTime));
  SetCaption(YesVoteHeaderLabel_, LoadStr(strDisplayYes));
  SetCaption(AbstainVoteHeaderLabel_, LoadStr(strDisplayAbstain));
  SetCaption(NoVoteHeaderLabel_, LoadStr(strDisplayNo));
  // Listed in the index order of SummaryCaption_: Yes, No, Abstain, Absent.
  const int summary[4] = {strDisplaySummaryYes, strDisplaySummaryNo, strDisplaySummaryAbstain, strDisplaySummaryAbsent};
  for (int i = 0; i < 4; ++i) SetCaption(SummaryCaption_[i], LoadStr(summary[i]));
  // The matter and the speakers are empty until the main window writes them.
  SetCaption(MatterLabel_, {});
  SetCaption(CurrentSpeakersLabel_, {});
  for (int c = 0; c < 4; ++c) {
    SetCaption(CurrentSpeaker_[c], {});
    SetCaption(CurrentOrganisation_[c], {});
  }
  // Fills the vote weights, the summary and the meters from the current totals. The channel is -1
  // because this part belongs to none.
  Draw(Part::Totals, -1);
}

// The sources are remembered even while a preview is on, but not shown then. PreviewListSources
// picks them up when the preview ends, so a change made meanwhile is not lost.
void TDisplayForm::SetListSources(DataSource* speakers, DataSource* replies) {
  ownSpeakerList_ = speakers;
  ownReplyList_ = replies;
  if (!listPreview_) ShowListSources(speakers, replies);
}

// A speaker source starts or replaces a preview. Null for speakers ends it, in which case the
// second argument is ignored and the remembered sources return.
void TDisplayForm::PreviewListSources(DataSource* speakers, DataSource* replies) {
  // Set before anything is drawn, because Draw skips both counts while this flag is on. Clearing
  // it after the two Draw calls below would leave the sample counts on the display.
  listPreview_ = speakers != nullptr;
  if (listPreview_) {
    ShowListSources(speakers, replies);
    return;
  }
  ShowListSources(ownSpeakerList_, ownReplyList_);
  // The counts kept coming meanwhile: the operator's are shown again.
  Draw(Part::SpeakerCount, -1);
  Draw(Part::ReplyCount, -1);
}

// Connects both grids, then puts the titles back and lays the lists out. It does not touch the
// remembered sources, which is what lets a preview use it too.
void TDisplayForm::ShowListSources(DataSource* speakers, DataSource* replies) {
  SpeakerListTable_->State().SetDataSource(speakers);
  ReplyListTable_->State().SetDataSource(replies);
  for (TScDBGridWidget* grid : {SpeakerListTable_, ReplyListTable_}) {
    // The titles by field name, whatever the source's own labels.
    std::vector<TScGridColumn> columns = grid->State().Columns();
    for (TScGridColumn& column : columns) column.title = DisplayGridColumnTitle(column.fieldName);
    grid->State().SetColumns(std::move(columns));
  }
  LayOutLists();
}

// ---- Settings ----

conferenceproperty TDisplayForm::LoadConferenceProperty() {
  // Loading already changes the three footer members, before the result is applied. A caller that
  // loads the property just to look at it therefore also switches how the footer shows its
  // speakers.
  conferenceproperty property = ReadConferenceProperty();
  FooterShowSpeakerMode = property.FooterShowSpeakerMode;
  FooterShowSpeakerCountersWithName = property.FooterShowSpeakerCountersWithName;
  FooterShowSpeakerCountersWithOrganisation = property.FooterShowSpeakerCountersWithOrganisation;
  return property;
}

// Takes the property by value because the footer height may be replaced before use. With
// previewOnly the look changes but nothing is stored.
void TDisplayForm::ApplyConferenceProperty(bool previewOnly, conferenceproperty property) {
  // Lists shown again: the footer goes back to its stored height, not the one
  // it had while it filled the page (read before this apply stores anything).
  if (property.ListsAreEnabled && !listsShown_) property.FooterBackgroundHeight = StoredFooterHeight();
  // Stored after the height has been put right. If the footer filled 400 while the lists were off
  // and 120 is stored, switching the lists on applies and stores 120, not 400.
  if (!previewOnly) StoreConferenceProperty(property);

  SpeakerQueueHeaderPanel_->State().SetColor(property.HeaderBackgroundColor);
  for (TScLabelWidget* label : {MatterLabelCaption_, MatterLabel_})
    SetFontLookAndSize(label, property.HeaderFontName, property.HeaderFontIsBold, property.HeaderFontColor,
                       property.HeaderMatterFontSize);
  for (TScLabelWidget* label :
       {QueueHeaderLabel1_, NumberOfSpeakersInQueueLabel_, QueueHeaderLabel2_, NumberOfReplicatesLabel_})
    SetFontLookAndSize(label, property.HeaderFontName, property.HeaderFontIsBold, property.HeaderFontColor,
                       property.HeaderListFontSize);
  SetBevel(SpeakerQueueHeaderPanel_, property.HeaderBackgroundBevel);
  SpeakerQueueHeaderPanel_->setEnabled(property.HeaderIsEnabled);
  SpeakerQueueHeaderPanel_->setVisible(property.HeaderIsEnabled);
  // A shown header is at least 65 high, so 40 becomes 65. A hidden one keeps its 40, and a
  // negative value becomes 0.
  headerHeight_ = property.HeaderIsEnabled ? std::max(65, property.HeaderBackgroundHeight)
                                           : std::max(0, property.HeaderBackgroundHeight);

  // The two fonts are built once and shared by both grids, which keeps the speaker and reply lists
  // alike. GetConferenceProperty depends on this when it reads the speaker grid alone.
  const Font listFont =
      MakeFont(property.ListFontName, property.ListFontSize, property.ListFontIsBold, property.ListFontColor);
  const Font titleFont = MakeFont(property.FixedRowColumnFontName, property.FixedListFontSize,
                                  property.FixedRowColumnFontIsBold, property.FixedRowColumnFontColor);
  // The row height worked out in this loop follows the larger font: heights of -16 and -20 give 20
  // + 7 = 27, while -8 and -10 would give 17 and are raised to 18.
  for (TScDBGridWidget* grid : {SpeakerListTable_, ReplyListTable_}) {
    TScDBGrid& state = grid->State();
    state.SetColor(property.ListBackgroundColor);
    state.SetFocusColor(property.ListBackgroundColor);
    state.GridFont = listFont;
    state.TitleFont = titleFont;
    state.FixedColor = property.FixedRowColumnBackgroundColor;
    // Rows as high as the larger of the two fonts needs.
    state.DefaultRowHeight = std::max(18, std::max(std::abs(listFont.height), std::abs(titleFont.height)) + 7);
    // Fonts, fixed colour and row height are plain fields written without a setter, so the grid
    // has to be told to repaint.
    grid->update();
  }
  automaticColumnWidth_ = property.AutomaticColumnWidth;

  // Updated only here, because the check at the top needs the earlier state to notice that the
  // lists are coming back.
  listsShown_ = property.ListsAreEnabled;
  SpeakerQueueListPanel_->setVisible(listsShown_);

  SpeakerQueueFooterPanel_->State().SetColor(property.FooterBackgroundColor);
  // The channel labels in the next loop take face, weight and colour but no size, as the settings
  // carry sizes for these two labels alone.
  for (TScLabelWidget* label : {NowSpeaksLabel_, CurrentSpeakersLabel_})
    SetFontLook(label, property.FooterFontName, property.FooterFontIsBold, property.FooterFontColor);
  for (int c = 0; c < 4; ++c)
    for (TScLabelWidget* label : {CurrentSpeaker_[c], CurrentOrganisation_[c], CurrentSpeakerTime_[c]})
      SetFontLook(label, property.FooterFontName, property.FooterFontIsBold, property.FooterFontColor);
  SetFontLookAndSize(NowSpeaksLabel_, property.FooterFontName, property.FooterFontIsBold, property.FooterFontColor,
                     property.FooterCaptionFontSize);
  SetFontLookAndSize(CurrentSpeakersLabel_, property.FooterFontName, property.FooterFontIsBold,
                     property.FooterFontColor, property.FooterContentsFontSize);
  FooterShowSpeakerMode = property.FooterShowSpeakerMode;
  FooterShowSpeakerCountersWithName = property.FooterShowSpeakerCountersWithName;
  FooterShowSpeakerCountersWithOrganisation = property.FooterShowSpeakerCountersWithOrganisation;
  SetBevel(SpeakerQueueFooterPanel_, property.FooterBackgroundBevel);
  SpeakerQueueFooterPanel_->setEnabled(property.FooterIsEnabled);
  SpeakerQueueFooterPanel_->setVisible(property.FooterIsEnabled);
  // The same rule as for the header with a lower limit of 32: a shown footer set to 20 becomes 32,
  // a hidden one keeps 20.
  footerHeight_ = property.FooterIsEnabled ? std::max(32, property.FooterBackgroundHeight)
                                           : std::max(0, property.FooterBackgroundHeight);
  oneShare_ = property.FooterOneChannel_AreaHeightPercentage;
  twoShare_ = property.FooterTwoChannel_AreaHeightPercentage;
  threeShare_ = property.FooterThreeChannel_AreaHeightPercentage;
  sharing_ = property.FooterSpeakerGroupTime_AreaSharingPercentage;
  // Comes last, once the heights, shares, fonts and visibility it may have to place are all in
  // their new state.
  RelayoutPages();
}

// Reads the settings back from the widgets, taking one label or grid to stand for its group. This
// works as long as ApplyConferenceProperty gives the whole group the same look.
conferenceproperty TDisplayForm::GetConferenceProperty() const {
  conferenceproperty p;
  p.HeaderBackgroundColor = SpeakerQueueHeaderPanel_->State().Color();
  const Font& header = MatterLabelCaption_->Label().GetFont();
  p.HeaderFontColor = header.color;
  p.HeaderFontName = header.name;
  p.HeaderFontIsBold = IsBold(header);
  p.HeaderMatterFontSize = header.height;
  p.HeaderListFontSize = QueueHeaderLabel1_->Label().GetFont().height;
  p.HeaderBackgroundBevel = BevelOf(SpeakerQueueHeaderPanel_);
  // This is the panel's height on screen, not headerHeight_, so a height changed by the layout is
  // what the caller gets.
  p.HeaderBackgroundHeight = SpeakerQueueHeaderPanel_->height();
  p.HeaderIsEnabled = SpeakerQueueHeaderPanel_->isEnabled();
  const TScDBGrid& grid = SpeakerListTable_->State();
  p.ListBackgroundColor = grid.NormalColor();
  p.ListFontColor = grid.GridFont.color;
  p.ListFontName = grid.GridFont.name;
  p.ListFontIsBold = IsBold(grid.GridFont);
  p.ListFontSize = grid.GridFont.height;
  p.FixedListFontSize = grid.TitleFont.height;
  p.FixedRowColumnBackgroundColor = grid.FixedColor;
  p.FixedRowColumnFontColor = grid.TitleFont.color;
  p.FixedRowColumnFontName = grid.TitleFont.name;
  p.FixedRowColumnFontIsBold = IsBold(grid.TitleFont);
  p.AutomaticColumnWidth = automaticColumnWidth_;
  p.ListsAreEnabled = listsShown_;
  p.FooterBackgroundColor = SpeakerQueueFooterPanel_->State().Color();
  const Font& footer = NowSpeaksLabel_->Label().GetFont();
  p.FooterFontColor = footer.color;
  p.FooterFontName = footer.name;
  p.FooterFontIsBold = IsBold(footer);
  p.FooterCaptionFontSize = footer.height;
  p.FooterContentsFontSize = CurrentSpeakersLabel_->Label().GetFont().height;
  p.FooterBackgroundBevel = BevelOf(SpeakerQueueFooterPanel_);
  // Also the height on screen. While the lists are off the footer may fill the page, and that
  // larger number is returned, which is why ApplyConferenceProperty goes back to the stored height
  // when the lists return.
  p.FooterBackgroundHeight = SpeakerQueueFooterPanel_->height();
  p.FooterIsEnabled = SpeakerQueueFooterPanel_->isEnabled();
  p.FooterOneChannel_AreaHeightPercentage = oneShare_;
  p.FooterTwoChannel_AreaHeightPercentage = twoShare_;
  p.FooterThreeChannel_AreaHeightPercentage = threeShare_;
  p.FooterSpeakerGroupTime_AreaSharingPercentage = sharing_;
  p.FooterShowSpeakerMode = FooterShowSpeakerMode;
  p.FooterShowSpeakerCountersWithName = FooterShowSpeakerCountersWithName;
  p.FooterShowSpeakerCountersWithOrganisation = FooterShowSpeakerCountersWithOrganisation;
  return p;
}

// Spreads one struct over both vote headers, the meters, the total weight and the table. Label
// sizes are left alone, since the struct is applied through SetFontLook.
void TDisplayForm::ApplyVoteHeaderProperty(bool previewOnly, const voteheaderproperty& property) {
  if (!previewOnly) StoreVoteHeaderProperty(property);
  VoteResultHeaderPanel1_->State().SetColor(property.OverHeaderBackgroundColor);
  for (TScLabelWidget* label : {VoteHeaderLabel5_, VoteHeaderVoteMatterLabel_, VoteHeaderLabel6_, VoteTimeLeftLabel_})
    SetFontLook(label, property.OverHeaderFontName, property.OverHeaderFontIsBold, property.OverHeaderFontColor);
  VoteResultHeaderPanel2_->State().SetColor(property.UnderHeaderBackgroundColor);
  for (TScLabelWidget* label :
       {VoteHeaderYesVoteDescription_, VoteHeaderNoVoteDescription_, VoteHeaderYesVoteWeightLabel_,
        VoteHeaderAbstainVoteWeightLabel_, VoteHeaderNoVoteWeightLabel_})
    SetFontLook(label, property.UnderHeaderFontName, property.UnderHeaderFontIsBold, property.UnderHeaderFontColor);
  // The captions take the under header's face; their colours are the vote
  // colours, which the table's indicators and the meters share.
  SetFontLook(YesVoteHeaderLabel_, property.UnderHeaderFontName, property.UnderHeaderFontIsBold, property.YesColor);
  SetFontLook(NoVoteHeaderLabel_, property.UnderHeaderFontName, property.UnderHeaderFontIsBold, property.NoColor);
  SetFontLook(AbstainVoteHeaderLabel_, property.UnderHeaderFontName, property.UnderHeaderFontIsBold,
              property.AbstainColor);
  YesVoteScMeter_->State().SetBarColor(property.YesColor);
  NoVoteScMeter_->State().SetBarColor(property.NoColor);
  AbstainVoteScMeter_->State().SetBarColor(property.AbstainColor);
  // The table settings and the caption colours above must be set before the Repaint below, because
  // the table's drawing reads both when it runs.
  VoteTable = property.Table;
  YesVoteScMeter_->State().SetBackColor(property.YesBarGraphBackgroundColor);
  NoVoteScMeter_->State().SetBackColor(property.NoBarGraphBackgroundColor);
  AbstainVoteScMeter_->State().SetBackColor(property.AbstainBarGraphBackgroundColor);
  BarGraphVotePanel_->State().SetColor(property.VoteWeightBackgroundColor);
  for (TScLabelWidget* label : {TotalVoteWeightLabelHeader_, TotalVoteWeightLabel_})
    SetFontLook(label, property.VoteWeightFontName, property.VoteWeightFontIsBold, property.VoteWeightFontColor);
  VoteResultTablePaintBox_->Repaint();
  RelayoutPages();
}

voteheaderproperty TDisplayForm::GetVoteHeaderProperty() const {
  voteheaderproperty p;
  p.OverHeaderBackgroundColor = VoteResultHeaderPanel1_->State().Color();
  const Font& over = VoteHeaderLabel5_->Label().GetFont();
  p.OverHeaderFontColor = over.color;
  p.OverHeaderFontName = over.name;
  p.OverHeaderFontIsBold = IsBold(over);
  p.UnderHeaderBackgroundColor = VoteResultHeaderPanel2_->State().Color();
  // Read from a description label, not from the Yes, No or Abstain caption, because those carry
  // the vote colours in place of the under header's font colour.
  const Font& under = VoteHeaderYesVoteDescription_->Label().GetFont();
  p.UnderHeaderFontColor = under.color;
  p.UnderHeaderFontName = under.name;
  p.UnderHeaderFontIsBold = IsBold(under);
  const VoteColors colors = VoteResultColors();
  p.YesColor = colors.Yes;
  p.NoColor = colors.No;
  p.AbstainColor = colors.Abstain;
  p.YesBarGraphBackgroundColor = YesVoteScMeter_->State().BackColor();
  p.NoBarGraphBackgroundColor = NoVoteScMeter_->State().BackColor();
  p.AbstainBarGraphBackgroundColor = AbstainVoteScMeter_->State().BackColor();
  p.VoteWeightBackgroundColor = BarGraphVotePanel_->State().Color();
  const Font& weight = TotalVoteWeightLabelHeader_->Label().GetFont();
  p.VoteWeightFontColor = weight.color;
  p.VoteWeightFontName = weight.name;
  p.VoteWeightFontIsBold = IsBold(weight);
  p.Table = VoteTable;
  return p;
}

// The font colours of the three captions serve as the record of the vote colours.
// ApplyVoteHeaderProperty writes them, and the table drawing and GetVoteHeaderProperty read them,
// so recolouring a caption also recolours the table at its next paint.
VoteColors TDisplayForm::VoteResultColors() const {
  return {YesVoteHeaderLabel_->Label().GetFont().color, NoVoteHeaderLabel_->Label().GetFont().color,
          AbstainVoteHeaderLabel_->Label().GetFont().color};
}

// Caption and time keep the different heights given at creation. Face, weight and colour become
// the same for both, so GetVoteTimeProperty can read them from the caption alone.
void TDisplayForm::ApplyVoteTimeProperty(bool previewOnly, const votetimeproperty& property) {
  if (!previewOnly) StoreVoteTimeProperty(property);
  ShowVoteTimePanel_->State().SetColor(property.BackgroundColor);
  for (TScLabelWidget* label : {VoteShowTimeCaptionLabel_, VoteShowTimeTimeLabel_})
    SetFontLook(label, property.FontName, property.FontIsBold, property.FontColor);
  RelayoutPages();
}

votetimeproperty TDisplayForm::GetVoteTimeProperty() const {
  votetimeproperty p;
  p.BackgroundColor = ShowVoteTimePanel_->State().Color();
  const Font& font = VoteShowTimeCaptionLabel_->Label().GetFont();
  p.FontColor = font.color;
  p.FontName = font.name;
  p.FontIsBold = IsBold(font);
  return p;
}

// The pictures go into WelcomeCopies, from which ShowGreetingImage later takes one. The colour and
// the label's font change at once.
void TDisplayForm::ApplyWelcomeProperty(bool previewOnly, const welcomeproperty& property) {
  if (!previewOnly) StoreWelcomeProperty(property);
  // The picture shown changes only at the next greeting.
  WelcomeCopies.WelcomeImage = property.WelcomeImage;
  WelcomeCopies.WelcomeImageTransparent = property.WelcomeImageTransparent;
  WelcomeCopies.GoodbuyImage = property.GoodbuyImage;
  WelcomeCopies.GoodByeImageTransparent = property.GoodByeImageTransparent;
  WelcomePanel_->State().SetColor(property.BackgroundColor);
  SetFontLook(WelcomeLabel_, property.RollCallFontName, property.RollCallFontIsBold, property.RollCallFontColor);
  RelayoutPages();
}

// The pictures come from WelcomeCopies and not from greeting_, which holds what the last greeting
// loaded.
welcomeproperty TDisplayForm::GetWelcomeProperty() const {
  welcomeproperty p;
  p.WelcomeImage = WelcomeCopies.WelcomeImage;
  p.WelcomeImageTransparent = WelcomeCopies.WelcomeImageTransparent;
  p.GoodbuyImage = WelcomeCopies.GoodbuyImage;
  p.GoodByeImageTransparent = WelcomeCopies.GoodByeImageTransparent;
  p.BackgroundColor = WelcomePanel_->State().Color();
  const Font& font = WelcomeLabel_->Label().GetFont();
  p.RollCallFontColor = font.color;
  p.RollCallFontName = font.name;
  p.RollCallFontIsBold = IsBold(font);
  return p;
}

void TDisplayForm::ApplyVoteSummaryProperty(bool previewOnly, const votesummaryproperty& property) {
  if (!previewOnly) StoreVoteSummaryProperty(property);
  SummaryVoteResultPanel_->State().SetColor(property.BackgroundColor);
  for (int i = 0; i < 4; ++i)
    for (TScLabelWidget* label : {SummaryCaption_[i], SummaryResult_[i]})
      SetFontLook(label, property.FontName, property.FontIsBold, property.FontColor);
  RelayoutPages();
}

votesummaryproperty TDisplayForm::GetVoteSummaryProperty() const {
  votesummaryproperty p;
  p.BackgroundColor = SummaryVoteResultPanel_->State().Color();
  // Any of the eight labels would do, since ApplyVoteSummaryProperty gives them the same font
  // look.
  const Font& font = SummaryCaption_[0]->Label().GetFont();
  p.FontColor = font.color;
  p.FontName = font.name;
  p.FontIsBold = IsBold(font);
  return p;
}

// Each value has just been read from the settings, so it is applied with previewOnly set and not
// written back.
void TDisplayForm::LoadAndApplySettings() {
  ApplyConferenceProperty(true, LoadConferenceProperty());
  ApplyVoteHeaderProperty(true, LoadVoteHeaderProperty());
  ApplyVoteTimeProperty(true, LoadVoteTimeProperty());
  ApplyWelcomeProperty(true, LoadWelcomeProperty());
  ApplyVoteSummaryProperty(true, LoadVoteSummaryProperty());
}

int TDisplayForm::HeaderHeight() const { return SpeakerQueueHeaderPanel_->height(); }
int TDisplayForm::FooterHeight() const { return SpeakerQueueFooterPanel_->height(); }

// ---- Welcome page ----

bool TDisplayForm::ShowGreetingImage(bool welcome) {
  // The qualifier is needed: unqualified, the name would find this member function and not the
  // free one that fills greeting_.
  const bool loaded = vandrel::ShowGreetingImage(welcome, WelcomeCopies, greeting_, paths::ProgramFolder());
  // Repainted whether or not loading worked. An empty picture paints nothing, so the old greeting
  // does not linger.
  GreetingsImage_->update();
  return loaded;
}

// ---- Vote pages ----

void TDisplayForm::SelectVoteResultView(int view) {
  // A view without pages of its own yields no value, and the display then stays on the page it
  // shows.
  const auto pages = PagesOfVoteView(view);
  if (!pages) return;
  // The inner page is chosen first, so that the vote result page appears with the right contents.
  // A negative number means that the view has no inner page, and VoteNotebook keeps its own.
  if (pages->voteNotebookPage >= 0) VoteNotebook->setCurrentIndex(pages->voteNotebookPage);
  DisplayNotebook->setCurrentIndex(pages->displayPage);
}

void TDisplayForm::ShowPage(int page) {
  // A number outside the range is ignored and the current page stays. With the five pages created
  // here, 0 to 4 are accepted.
  if (page >= 0 && page < DisplayNotebook->count()) DisplayNotebook->setCurrentIndex(page);
}

void TDisplayForm::ShowVotePage(int page) {
  if (page >= 0 && page < VoteNotebook->count()) VoteNotebook->setCurrentIndex(page);
}

int TDisplayForm::CurrentPage() const { return DisplayNotebook->currentIndex(); }
int TDisplayForm::VoteNotebookPage() const { return VoteNotebook->currentIndex(); }

// Draws progress into the existing pictures without a full repaint. The rows are kept as well, so
// that a later full paint, after a resize for example, shows the same state. The result is the
// list that PaintVoteResultTable fills for the table; the seating picture adds nothing to it.
std::vector<std::size_t> TDisplayForm::ShowVoteProgress(const std::vector<VoteTableRow>& rows) {
  tableRows_ = rows;
  std::vector<std::size_t> drawn;
  // The function refers to the local list, so it has to run before DrawInto returns. It cannot be
  // kept for later the way SetLaterPaint's copies are.
  VoteResultTablePaintBox_->DrawInto([&](Canvas& canvas, int w, int h) {
    const bool overflow = PaintVoteResultTable(canvas, w, h, VoteTable, tableRows_,
                                               VoteTablePaint{true, host_.ClosedVote(), VoteResultColors()}, &drawn);
    if (OnVoteTableOverflow) OnVoteTableOverflow(overflow);
  });
  // The seating picture joins in only with a view selected and symbols loaded by StartSeatingVote.
  if (host_.SelectedView() != 0 && !seating_.IsEmpty()) {
    VoteResultSeatingPaintBox_->DrawInto([&](Canvas& canvas, int, int) {
      // seating_ borrows the canvas for this one call and must give it back before the canvas goes
      // away. ResetSeatingVote and BlinkTick follow the same pattern.
      seating_.SetCanvas(&canvas);
      seating_.ShowVoteProgress(rows, host_.ClosedVote(), host_.NoCastedVoteTreatment());
      seating_.SetCanvas(nullptr);
    });
  }
  return drawn;
}

// ---- What the display shows ----

bool TDisplayForm::ShowsSpeaker(int channel) const {
  // The label, not the value: the layout editor's samples and a test's
  // caption count as shown.
  return channel >= 0 && channel < kAudienceChannels && !CurrentSpeaker_[channel]->Label().Caption().empty();
}

// Copies one part of the state behind Shown() into its widgets, so that state must be changed
// before the call. The channel counts for the three Channel parts alone, where it must be a valid
// index; other parts are drawn with -1.
void TDisplayForm::Draw(Part part, int channel) {
  const AudienceDisplayState& shown = Shown();
  switch (part) {
    // While the layout editor previews its sample lists, their counts stay.
    case Part::SpeakerCount:
      if (!listPreview_) SetCaption(NumberOfSpeakersInQueueLabel_, QString::number(shown.speakersInQueue));
      break;
    case Part::ReplyCount:
      if (!listPreview_) SetCaption(NumberOfReplicatesLabel_, QString::number(shown.repliesInQueue));
      break;
    case Part::ChannelSpeaker: SetCaption(CurrentSpeaker_.at(channel), shown.channels.at(channel).speaker); break;
    case Part::ChannelOrganisation:
      SetCaption(CurrentOrganisation_.at(channel), shown.channels.at(channel).organisation);
      break;
    case Part::ChannelTime: SetCaption(CurrentSpeakerTime_.at(channel), shown.channels.at(channel).timeLeft); break;
    case Part::Speakers: SetCaption(CurrentSpeakersLabel_, shown.speakers); break;
    case Part::Matter:
      SetCaption(VoteHeaderVoteMatterLabel_, shown.voteMatter);
      SetCaption(MatterLabel_, shown.matter);
      break;
    // Renews the vote matter along with the two descriptions but leaves MatterLabel_ on the
    // speaker page as it is. Part::Matter writes both matter labels.
    case Part::VoteWords:
      SetCaption(VoteHeaderVoteMatterLabel_, shown.voteMatter);
      SetCaption(VoteHeaderYesVoteDescription_, shown.yesText);
      SetCaption(VoteHeaderNoVoteDescription_, shown.noText);
      break;
    case Part::VoteTime: {
      // No value and zero seconds are different cases: without a value both labels are emptied,
      // while zero is formatted as a time like any other number.
      const QString text = shown.voteSecondsLeft ? timetexts::FormatVoteTimeText(*shown.voteSecondsLeft) : QString();
      SetCaption(VoteTimeLeftLabel_, text);
      SetCaption(VoteShowTimeTimeLabel_, text);
      // Both labels are placed by their width.
      LayOutVoteHeader1();
      LayOutVoteTime();
      break;
    }
    // The header weights, the summary page and the meters are filled from one set of totals in one
    // step, so the pages agree whichever of them is showing.
    case Part::Totals: {
      const VoteTotalsView& totals = shown.totals;
      SetCaption(VoteHeaderYesVoteWeightLabel_, totals.Yes);
      SetCaption(VoteHeaderNoVoteWeightLabel_, totals.No);
      SetCaption(VoteHeaderAbstainVoteWeightLabel_, totals.Abstain);
      SetCaption(SummaryResult_[0], totals.Yes);
      SetCaption(SummaryResult_[1], totals.No);
      SetCaption(SummaryResult_[2], totals.Abstain);
      SetCaption(SummaryResult_[3], totals.Absent);
      SetCaption(TotalVoteWeightLabel_, totals.Total);
      YesVoteScMeter_->State().SetValue(totals.YesMeter);
      NoVoteScMeter_->State().SetValue(totals.NoMeter);
      AbstainVoteScMeter_->State().SetValue(totals.AbstainMeter);
      break;
    }
    case Part::WelcomeLine: SetCaption(WelcomeLabel_, shown.welcomeLine); break;
  }
}

// Keeps the rows and asks for a full paint, which draws the whole table again. ShowVoteProgress is
// the lighter way while votes come in.
void TDisplayForm::RepaintVoteTable(const std::vector<VoteTableRow>& rows) {
  tableRows_ = rows;
  VoteResultTablePaintBox_->Repaint();
}

// ---- Seating picture ----

bool TDisplayForm::StartSeatingVote(TDM2& seats, std::int32_t selectedView) {
  // Cleared before the view is looked up, so that a failed start leaves an empty picture and not
  // the seats of the previous vote.
  seating_.Clear();
  // For view 0 the database is not asked at all. A result of 0 from SelectView is handled in the
  // same way: repaint the emptied picture and report false.
  if (selectedView == 0 || seats.SelectView(selectedView) == 0) {
    VoteResultSeatingPaintBox_->Repaint();
    return false;
  }
  // The background fields are read only once SelectView has succeeded, as they are to describe the
  // view it selected.
  const auto color = static_cast<Color>(seats.VRSViewTable.FieldByName("BackgroundColor").toLongLong());
  seating_.SetBackground(color, seats.VRSViewTable.FieldByName("BackgroundImage").toString());
  SeatMap symbols;
  seats.LoadSeatMap(symbols, false);
  // The map is moved, not copied, so symbols must not be used after this line.
  seating_.SetSymbols(std::move(symbols));
  CenterSeatingPicture();
  return true;
}

void TDisplayForm::ResetSeatingVote(const std::vector<VoteTableRow>& rows) {
  // Without symbols there is nothing to reset, so no drawing is started.
  if (seating_.IsEmpty()) return;
  VoteResultSeatingPaintBox_->DrawInto([&](Canvas& canvas, int, int) {
    seating_.SetCanvas(&canvas);
    seating_.ResetVote(rows);
    seating_.SetCanvas(nullptr);
  });
}

// Once cleared, the picture has to be painted again in full, since drawing over it would leave the
// old seats visible.
void TDisplayForm::EndSeatingVote() {
  seating_.Clear();
  VoteResultSeatingPaintBox_->Repaint();
}

// Does no centring itself: the full paint that Repaint asks for calls seating_.Centre with the
// paint box's current size.
void TDisplayForm::CenterSeatingPicture() { VoteResultSeatingPaintBox_->Repaint(); }

// Lets seating_ draw its next blink step over the existing picture, with the canvas borrowed for
// that step alone.
void TDisplayForm::BlinkTick() {
  VoteResultSeatingPaintBox_->DrawInto([&](Canvas& canvas, int, int) {
    seating_.SetCanvas(&canvas);
    seating_.BlinkTick();
    seating_.SetCanvas(nullptr);
  });
}

// ---- Window ----

void TDisplayForm::RestoreGeometry() {
  // The four values are read within one batch, which is committed before the window is touched.
  SettingsBatch batch(OpenedSettingsRegistry());
  const int w = ReadRegistryInteger("DisplayFormWidth", width());
  const int h = ReadRegistryInteger("DisplayFormHeight", height());
  // INT_MIN stands for "not stored". Zero or -1 would not do, because a screen to the left of or
  // above the main one has negative coordinates that are real places.
  const int left = ReadRegistryInteger("DisplayFormLeft", INT_MIN);
  const int top = ReadRegistryInteger("DisplayFormTop", INT_MIN);
  batch.Commit();
  // A stored size below the minimum is raised to it: with a minimum width of 400, a stored 250
  // would become 400. The constructor sets the minimum before this runs.
  resize(std::max(w, minimumWidth()), std::max(h, minimumHeight()));
  // Without a stored place the first show chooses one clear of the operator.
  storedPlace_ = left != INT_MIN && top != INT_MIN;
  // Remembers that the place came from the settings. storedPlace_ cannot tell this later, since
  // PlaceOnScreen sets it to true at the first show in any case.
  placeKept_ = storedPlace_;
  if (storedPlace_) move(left, top);
}

void TDisplayForm::ShowDisplay(DisplayOpener opener) {
  // Kept in a member because the stacking happens later, in StackForOperator, which may run from a
  // timer or once the operator's window appears.
  shownByOperator_ = opener == DisplayOpener::Operator;
  // The program's own showing leaves the focus with the operator's window.
  setAttribute(Qt::WA_ShowWithoutActivating, !shownByOperator_);
  // A visible window gets no new show event, so the stacking that normally follows one has to be
  // asked for here.
  if (isVisible()) {
    StackForOperator();
    return;
  }
  show();
}

// Runs at each showing by the program itself. A place that is known and still on a present screen
// is kept; otherwise a new one is chosen. Stacking comes last and is put off until the windows are
// on screen.
void TDisplayForm::PlaceOnScreen() {
  // The least size holds again wherever the screen allows it.
  setMinimumSize(kLeastSize);
  // A display nobody sees (offscreen) has no real screens to choose from.
  const bool placed = storedPlace_;
  // From now on the window counts as placed, which allows StoreGeometry to write it. The local
  // copy keeps the earlier answer for the check below.
  storedPlace_ = true;
  if (dialogseam::NobodyCanSee()) return;
  // A stored place counts while a present screen shows it; the hall's
  // screen of an earlier session may be gone.
  if (!placed || !SeenInAreas(geometry(), AvailableScreenAreas())) PlaceClearOfOperator();
  // On a screen smaller than the least size the display takes the screen's.
  if (const QScreen* screen = QGuiApplication::screenAt(geometry().center()))
    setMinimumSize(LeastSizeWithin(kLeastSize, ExpectedFrame(this), screen->availableGeometry()));
  // Follows the change of the minimum size, because Qt does not let a window shrink below its
  // minimum.
  FitOnScreen(this);
  if (QWidget* main = OperatorWindow(); main && main != this && !main->isVisible()) {
    // Shown at the start, before the operator's window, the display cannot
    // know yet where that window's controls will lie: it takes its place
    // again once they have one, unless it kept a stored place.
    const bool placeChosen = !placeKept_;
    WhenShown(main, this, [this, placeChosen] {
      // The operator's window may appear much later, and by then the display may have been hidden
      // again.
      if (!isVisible()) return;
      if (placeChosen) PlaceClearOfOperator();
      FitOnScreen(this);
      StackForOperator();
    });
  } else {
    // Qt sends the show event just before the window appears, so raising or lowering waits for the
    // event loop. Passing the form as context drops the call if the form is destroyed first.
    QTimer::singleShot(0, this, [this] {
      if (isVisible()) StackForOperator();
    });
  }
}

void TDisplayForm::PlaceClearOfOperator() {
  // Marks the place as chosen, no longer as kept from the settings, so it may be chosen again when
  // the operator's window appears.
  placeKept_ = false;
  QRect operatorFrame;
  // Before a window has been shown Qt knows no frame for it, and frameGeometry equals geometry. In
  // that case the expected margins are added, so that the title bar and borders count too. Without
  // an operator window the rectangle stays empty.
  if (QWidget* main = OperatorWindow(); main && main != this)
    operatorFrame = main->isVisible() && main->frameGeometry() != main->geometry()
                        ? main->frameGeometry()
                        : main->geometry().marginsAdded(ExpectedFrame(main));
  const HallPlace place = PlaceClearOf(size(), kLeastSize, ExpectedFrame(this), operatorFrame, OperatorControlRects(),
                                       AvailableScreenAreas());
  // On a screen smaller than the least size the display takes the screen's.
  setMinimumSize(kLeastSize.boundedTo(place.client.size()));
  // The minimum must be lowered before this line, or Qt would enlarge the window beyond the place
  // chosen on a small screen.
  setGeometry(place.client);
}

void TDisplayForm::StackForOperator() {
  // The operator's own Show brings the display to the front. The program's
  // showing keeps it in front only where it leaves the operator's controls
  // clear; over them it lies behind the operator's window, which keeps the
  // focus, so that Start and Stop stay within reach.
  if (shownByOperator_) {
    raise();
    activateWindow();
    return;
  }
  // The title bar and borders are included, because a frame lying over a control covers it just as
  // the contents would.
  const QRect frame = geometry().marginsAdded(ExpectedFrame(this));
  // With no controls in the list nothing can be covered, so none_of gives true and the display is
  // raised.
  const QList<QRect> controls = OperatorControlRects();
  const bool clear =
      std::none_of(controls.begin(), controls.end(), [&](const QRect& control) { return frame.intersects(control); });
  if (clear) {
    raise();
    return;
  }
  lower();
  if (QWidget* main = OperatorWindow(); main && main != this && main->isVisible()) main->activateWindow();
}

void TDisplayForm::StoreGeometry() const {
  // A window never placed has no place to remember: the next start chooses one.
  if (!storedPlace_) return;
  SettingsStore& store = OpenedSettingsRegistry();
  // The four numbers are committed as one group, so place and size belong to the same moment.
  SettingsBatch batch(store);
  // In Qt x and y give the corner of the frame, while width and height give the area inside it.
  // RestoreGeometry uses move and resize, which take the same measures, so the window does not
  // creep by its frame from one start to the next.
  store.WriteInteger("DisplayFormLeft", x());
  store.WriteInteger("DisplayFormTop", y());
  store.WriteInteger("DisplayFormWidth", width());
  store.WriteInteger("DisplayFormHeight", height());
  batch.Commit();
}

// Shows or hides the reply count with its caption, and the reply grid separately, as the host's
// reply settings ask. The lists are laid out afterwards, when it is known which of them are
// visible.
void TDisplayForm::FormShow() {
  const ReplyParts parts = ReplyPartsShown(host_.ReplyFunction(), host_.ShowReplyList());
  QueueHeaderLabel2_->setVisible(parts.countShown);
  NumberOfReplicatesLabel_->setVisible(parts.countShown);
  ReplyListTable_->setVisible(parts.gridShown);
  LayOutLists();
}

void TDisplayForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A spontaneous event comes from the window system, for example when a minimised window is
  // restored. The window then keeps its place, and only the parts below are brought up to date.
  if (!event->spontaneous()) PlaceOnScreen();
  FormShow();
}

void TDisplayForm::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Stored at hiding as well as in the destructor, so the place is remembered even if the display
  // is not shown again.
  if (SettingsRegistry) StoreGeometry();
  // While the main form is closing the host is not told, as the hiding is then part of its own
  // shutdown and not a change to the display.
  if (!host_.MainFormClosing()) host_.DisplayFormHidden();
}

void TDisplayForm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // Qt hides the window once the close event is accepted, so hideEvent normally follows with its
  // own report to the host.
  host_.DisplayFormClosed();
}

void TDisplayForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Taken before the layout so that a change can be noticed. If the footer fills the page at 300
  // and the window grows by 100, FormResize makes it 400 and the editor is told 400. Page changes
  // call FormResize directly and are not reported this way.
  const int header = SpeakerQueueHeaderPanel_->height(), footer = SpeakerQueueFooterPanel_->height();
  FormResize();
  // The open layout editor hears of a height the window's resize changed
  // (the footer filling the page while the lists are off).
  if (ConfigureMainDisplayForm == nullptr) return;
  if (SpeakerQueueHeaderPanel_->height() != header)
    ConfigureMainDisplayForm->HeaderHeightChanged(SpeakerQueueHeaderPanel_->height());
  if (SpeakerQueueFooterPanel_->height() != footer)
    ConfigureMainDisplayForm->FooterHeightChanged(SpeakerQueueFooterPanel_->height());
}

}  // namespace vandrel
