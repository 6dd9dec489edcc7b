#include "seating/DisplayForm.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "engine/Regstri.h"
#include "platform/os/Paths.h"
#include "platform/os/SettingsBatch.h"

namespace vandrel {

TDisplayForm* DisplayForm = nullptr;

namespace {

QWidget* Page(QStackedWidget* notebook, QWidget* content = nullptr) {
  auto* page = new QWidget(notebook);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  if (content) layout->addWidget(content);
  notebook->addWidget(page);
  return page;
}

}  // namespace

TDisplayForm::TDisplayForm(SeatingHost& host) : QWidget(nullptr, Qt::Window), host_(host) {
  setMinimumSize(550, 350);
  resize(618, 410);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  DisplayNotebook = new QStackedWidget(this);
  layout->addWidget(DisplayNotebook);

  VoteNotebook = new QStackedWidget;
  tableBox_ = new DisplayPaintBox;
  seatingBox_ = new DisplayPaintBox;
  Page(VoteNotebook, tableBox_);
  Page(VoteNotebook);  // bar graph
  Page(VoteNotebook, seatingBox_);

  Page(DisplayNotebook);                // speaker queue
  Page(DisplayNotebook, VoteNotebook);  // vote result
  Page(DisplayNotebook);                // vote time
  Page(DisplayNotebook);                // welcome
  Page(DisplayNotebook);                // summary
  DisplayNotebook->setCurrentIndex(kWelcomePage);

  tableBox_->SetFullPaint([this](Canvas& canvas, int w, int h) {
    const bool overflow = PaintVoteResultTable(canvas, w, h, VoteTable, tableRows_,
                                               VoteTablePaint{false, host_.ClosedVote(), VoteResultColors});
    if (OnVoteTableOverflow) OnVoteTableOverflow(overflow);
  });
  seatingBox_->SetFullPaint([this](Canvas& canvas, int w, int h) {
    if (host_.SelectedView() == 0) return;
    // Every full paint (a resize among them) centres first; centring again
    // at the same size moves nothing.
    seating_.Centre(w, h);
    seating_.Paint(canvas, w, h);
    seating_.SetCanvas(nullptr);
  });
  connect(DisplayNotebook, &QStackedWidget::currentChanged, this, [this] { CenterSeatingPicture(); });
  connect(VoteNotebook, &QStackedWidget::currentChanged, this, [this] { CenterSeatingPicture(); });

  if (SettingsRegistry) {
    RestoreGeometry();
    LoadAndApplySettings();
  }
  if (DisplayForm == nullptr) DisplayForm = this;
}

TDisplayForm::~TDisplayForm() {
  if (DisplayForm == this) DisplayForm = nullptr;
}

namespace {

// A bevel code outside 0..2 leaves the panel's bevel as it is.
std::int32_t Bevel(std::int32_t wanted, std::int32_t shown) { return wanted >= 0 && wanted <= 2 ? wanted : shown; }

}  // namespace

conferenceproperty TDisplayForm::LoadConferenceProperty() {
  conferenceproperty property = ReadConferenceProperty();
  conference_.FooterShowSpeakerMode = property.FooterShowSpeakerMode;
  conference_.FooterShowSpeakerCountersWithName = property.FooterShowSpeakerCountersWithName;
  conference_.FooterShowSpeakerCountersWithOrganisation = property.FooterShowSpeakerCountersWithOrganisation;
  return property;
}

void TDisplayForm::ApplyConferenceProperty(bool previewOnly, conferenceproperty property) {
  // Lists shown again: the footer goes back to its stored height, not the one
  // it had while it filled the page (read before this apply stores anything).
  if (property.ListsAreEnabled && !listsShown_) property.FooterBackgroundHeight = StoredFooterHeight();
  if (!previewOnly) StoreConferenceProperty(property);
  const std::int32_t headerBevel = Bevel(property.HeaderBackgroundBevel, conference_.HeaderBackgroundBevel);
  const std::int32_t footerBevel = Bevel(property.FooterBackgroundBevel, conference_.FooterBackgroundBevel);
  conference_ = property;
  conference_.HeaderBackgroundBevel = headerBevel;
  conference_.FooterBackgroundBevel = footerBevel;
  if (property.HeaderIsEnabled) headerHeight_ = std::max(65, property.HeaderBackgroundHeight);
  listsShown_ = property.ListsAreEnabled;
  if (property.FooterIsEnabled) footerHeight_ = std::max(32, property.FooterBackgroundHeight);
  if (!listsShown_) {
    // The footer fills the page below the header.
    const int page = DisplayNotebook->height();
    footerHeight_ = std::max(32, page - (property.HeaderIsEnabled ? headerHeight_ : 0));
  }
}

conferenceproperty TDisplayForm::GetConferenceProperty() const {
  conferenceproperty property = conference_;
  property.HeaderBackgroundHeight = headerHeight_;
  property.FooterBackgroundHeight = footerHeight_;
  return property;
}

void TDisplayForm::ApplyVoteHeaderProperty(bool previewOnly, const voteheaderproperty& property) {
  if (!previewOnly) StoreVoteHeaderProperty(property);
  voteHeader_ = property;
  VoteTable = property.Table;
  VoteResultColors = {property.YesColor, property.NoColor, property.AbstainColor};
  tableBox_->Repaint();
}

voteheaderproperty TDisplayForm::GetVoteHeaderProperty() const {
  voteheaderproperty property = voteHeader_;
  property.Table = VoteTable;
  property.YesColor = VoteResultColors.Yes;
  property.NoColor = VoteResultColors.No;
  property.AbstainColor = VoteResultColors.Abstain;
  return property;
}

void TDisplayForm::ApplyVoteTimeProperty(bool previewOnly, const votetimeproperty& property) {
  if (!previewOnly) StoreVoteTimeProperty(property);
  voteTime_ = property;
}

void TDisplayForm::ApplyWelcomeProperty(bool previewOnly, const welcomeproperty& property) {
  if (!previewOnly) StoreWelcomeProperty(property);
  welcome_ = property;
  // The picture shown changes only at the next greeting.
  WelcomeCopies.WelcomeImage = property.WelcomeImage;
  WelcomeCopies.WelcomeImageTransparent = property.WelcomeImageTransparent;
  WelcomeCopies.GoodbuyImage = property.GoodbuyImage;
  WelcomeCopies.GoodByeImageTransparent = property.GoodByeImageTransparent;
}

welcomeproperty TDisplayForm::GetWelcomeProperty() const {
  welcomeproperty property = welcome_;
  property.WelcomeImage = WelcomeCopies.WelcomeImage;
  property.WelcomeImageTransparent = WelcomeCopies.WelcomeImageTransparent;
  property.GoodbuyImage = WelcomeCopies.GoodbuyImage;
  property.GoodByeImageTransparent = WelcomeCopies.GoodByeImageTransparent;
  return property;
}

void TDisplayForm::ApplyVoteSummaryProperty(bool previewOnly, const votesummaryproperty& property) {
  if (!previewOnly) StoreVoteSummaryProperty(property);
  voteSummary_ = property;
}

void TDisplayForm::LoadAndApplySettings() {
  ApplyConferenceProperty(true, LoadConferenceProperty());
  ApplyVoteHeaderProperty(true, LoadVoteHeaderProperty());
  ApplyVoteTimeProperty(true, LoadVoteTimeProperty());
  ApplyWelcomeProperty(true, LoadWelcomeProperty());
  ApplyVoteSummaryProperty(true, LoadVoteSummaryProperty());
}

bool TDisplayForm::ShowGreetingImage(bool welcome) {
  return vandrel::ShowGreetingImage(welcome, WelcomeCopies, greeting_, paths::ProgramFolder());
}

void TDisplayForm::SelectVoteResultView(int view) {
  const auto pages = PagesOfVoteView(view);
  if (!pages) return;
  if (pages->voteNotebookPage >= 0) VoteNotebook->setCurrentIndex(pages->voteNotebookPage);
  DisplayNotebook->setCurrentIndex(pages->displayPage);
}

void TDisplayForm::ShowPage(int page) {
  if (page >= 0 && page < DisplayNotebook->count()) DisplayNotebook->setCurrentIndex(page);
}

int TDisplayForm::CurrentPage() const { return DisplayNotebook->currentIndex(); }
int TDisplayForm::VoteNotebookPage() const { return VoteNotebook->currentIndex(); }

std::vector<std::size_t> TDisplayForm::ShowVoteProgress(const std::vector<VoteTableRow>& rows) {
  tableRows_ = rows;
  std::vector<std::size_t> drawn;
  tableBox_->DrawInto([&](Canvas& canvas, int w, int h) {
    const bool overflow = PaintVoteResultTable(canvas, w, h, VoteTable, tableRows_,
                                               VoteTablePaint{true, host_.ClosedVote(), VoteResultColors}, &drawn);
    if (OnVoteTableOverflow) OnVoteTableOverflow(overflow);
  });
  if (host_.SelectedView() != 0 && !seating_.IsEmpty()) {
    seatingBox_->DrawInto([&](Canvas& canvas, int, int) {
      seating_.SetCanvas(&canvas);
      seating_.ShowVoteProgress(rows, host_.ClosedVote(), host_.NoCastedVoteTreatment());
      seating_.SetCanvas(nullptr);
    });
  }
  return drawn;
}

void TDisplayForm::RepaintVoteTable(const std::vector<VoteTableRow>& rows) {
  tableRows_ = rows;
  tableBox_->Repaint();
}

void TDisplayForm::CenterSeatingPicture() { seatingBox_->Repaint(); }

void TDisplayForm::BlinkTick() {
  seatingBox_->DrawInto([&](Canvas& canvas, int, int) {
    seating_.SetCanvas(&canvas);
    seating_.BlinkTick();
    seating_.SetCanvas(nullptr);
  });
}

void TDisplayForm::RestoreGeometry() {
  SettingsBatch batch(OpenedSettingsRegistry());
  const int w = ReadRegistryInteger("DisplayFormWidth", width());
  const int h = ReadRegistryInteger("DisplayFormHeight", height());
  const int left = ReadRegistryInteger("DisplayFormLeft", x());
  const int top = ReadRegistryInteger("DisplayFormTop", y());
  batch.Commit();
  resize(std::max(w, minimumWidth()), std::max(h, minimumHeight()));
  move(left, top);
}

void TDisplayForm::StoreGeometry() const {
  SettingsStore& store = OpenedSettingsRegistry();
  SettingsBatch batch(store);
  store.WriteInteger("DisplayFormLeft", x());
  store.WriteInteger("DisplayFormTop", y());
  store.WriteInteger("DisplayFormWidth", width());
  store.WriteInteger("DisplayFormHeight", height());
  batch.Commit();
}

void TDisplayForm::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (SettingsRegistry) StoreGeometry();
  if (!host_.MainFormClosing()) host_.DisplayFormHidden();
}

void TDisplayForm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  host_.DisplayFormClosed();
}

void TDisplayForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  CenterSeatingPicture();
}

}  // namespace vandrel
