#include "seating/DisplayForm.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/os/Paths.h"

namespace vandrel {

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
}

TDisplayForm::~TDisplayForm() = default;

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

void TDisplayForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  CenterSeatingPicture();
}

}  // namespace vandrel
