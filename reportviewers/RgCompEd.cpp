/*
 * Edits the settings of one report in a modal dialog. SetReport attaches the report and GetValues
 * copies its page, font, frame, bands and options into the controls; SetValues goes the other way,
 * reading and checking every field it needs before it changes the report. Between the two, an
 * event filter on the edit fields limits the keys, remembers a field's text on entry and checks it
 * on leaving. Typed text goes through ReadLengthText or ReadWholeText, and the lists filled by
 * WatchEdits decide which of them applies.
 */
#include "reportviewers/RgCompEd.h"

#include <QKeyEvent>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "platform/canvas/QtColor.h"
#include "platform/forms/FormKit.h"
#include "platform/forms/StdDialogs.h"
#include "platform/os/DialogService.h"
#include "reports/Rg5const.h"
#include "reports/RgPrnSu.h"
#include "reportviewers/RgAbout.h"
#include "reportviewers/RgExtra.h"

namespace vandrel::reportviewers {

using reports::TRgOrientation;
using reports::TRgPaperSize;
using reports::TRgUnit;

namespace {

// The upper bound of every whole-number field, itself allowed: 1000 is accepted, 1001 refused.
constexpr int kLargestWhole = 1000;

// The user's locale without thousands separators, so that a length is written with nothing but
// digits and the decimal point, the characters FloatKeyPress lets a user type.
QLocale NumberLocale() {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale;
}

void ShowRefusal(const QString& text) {
  Dialogs().ShowMessageBox(text, MSGBOX_ICON_WARNING, MSGBOX_BUTTONS_OK, kModalOk, QString());
}

}  // namespace

// Yields either a value or a message, never both. Empty text fails the conversion and is refused;
// largest itself is still accepted.
TRgCompEdValue ReadLengthText(const QString& text, double largest) {
  bool ok = false;
  const QString trimmed = text.trimmed();
  double value = NumberLocale().toDouble(trimmed, &ok);
  // Text the user's locale does not accept gets a second try with a point as decimal sign, so a
  // pasted "2.5" can be read where a comma is usual.
  if (!ok) value = QLocale::c().toDouble(trimmed, &ok);
  // The finite test is needed because the conversion accepts words such as "nan", and a NaN would
  // pass both comparisons with the limits.
  if (!ok || !std::isfinite(value) || value < 0)
    return {std::nullopt, QStringLiteral("'%1' is not a valid floating point value").arg(text)};
  if (value > largest) return {std::nullopt, reports::RgLoadStr(reports::SrgValueTooBig)};
  return {value, {}};
}

// Text that is empty, has decimals or overflows an int fails in toInt and gets the first message.
// With a minimum of 1, "0" gets the last message and "1001" the middle one. The result travels as
// a double, which holds every int exactly, so callers can cast it back.
TRgCompEdValue ReadWholeText(const QString& text, int minimum) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  if (!ok) return {std::nullopt, QStringLiteral("'%1' is not a valid integer value").arg(text)};
  if (value > kLargestWhole) return {std::nullopt, reports::RgLoadStr(reports::SrgValueTooBig)};
  if (value < minimum) return {std::nullopt, QStringLiteral("The value must be at least %1").arg(minimum)};
  return {double(value), {}};
}

// Always two decimals: 12.5 becomes "12.50" where the point is the decimal sign. SetValues reads
// this text back, so a length of 12.704 passes through the dialog as 12.70.
QString FormatLengthText(double value) { return NumberLocale().toString(value, 'f', 2); }

// The Build methods come first because WatchEdits, WireButtons and FillPaperAndFontLists use the
// controls they create. The fields show no report's values until SetReport is called.
TRgCompEd::TRgCompEd(QWidget* owner) : Form(owner, QStringLiteral("RgCompEd")) {
  SetCaption(QStringLiteral("Report Settings"));
  SetPosition(Position::ScreenCenter);
  setFixedSize(560, 500);

  BuildHead();
  BuildPaperGroup();
  BuildMarginsGroup();
  BuildOtherGroup();
  BuildPageFrameGroup();
  BuildBandsGroup();
  BuildButtons();
  WatchEdits();
  WireButtons();
  FillPaperAndFontLists();
}

void TRgCompEd::BuildHead() {
  Shape1 = new QFrame(this);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setGeometry(0, 0, 560, 44);
  Shape1->setAutoFillBackground(true);
  Shape1->setStyleSheet(QStringLiteral("background-color: white;"));
  Image1 = new Image(this, QStringLiteral("Image1"));
  Image1->setGeometry(8, 6, 32, 32);
  Label16 = formkit::MakeLabel(this, QStringLiteral("Label16"), QStringLiteral("Report Settings"), 52, 14);
  QFont headFont = Label16->font();
  headFont.setBold(true);
  Label16->setFont(headFont);
}

void TRgCompEd::BuildPaperGroup() {
  PaperSizeGB = formkit::MakeGroup(this, QStringLiteral("PaperSizeGB"), QStringLiteral("Paper size"), 8, 52, 268, 110);
  PaperSize = new ComboBox(PaperSizeGB, QStringLiteral("PaperSize"));
  PaperSize->setGeometry(10, 22, 248, 22);
  Label5 = formkit::MakeLabel(PaperSizeGB, QStringLiteral("Label5"), QStringLiteral("Width"), 10, 54);
  PageWidth = formkit::MakeEdit(PaperSizeGB, QStringLiteral("PageWidth"), 60, 50, 64);
  Label6 = formkit::MakeLabel(PaperSizeGB, QStringLiteral("Label6"), QStringLiteral("Length"), 136, 54);
  PageLength = formkit::MakeEdit(PaperSizeGB, QStringLiteral("PageLength"), 190, 50, 64);
  OrientationCB = new ComboBox(PaperSizeGB, QStringLiteral("OrientationCB"));
  OrientationCB->setGeometry(10, 78, 248, 22);
  // GetValues and SetValues rely on this order: index 0 is portrait, anything else is stored as
  // landscape.
  OrientationCB->SetItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
}

void TRgCompEd::BuildMarginsGroup() {
  MarginsGB = formkit::MakeGroup(this, QStringLiteral("MarginsGB"), QStringLiteral("Margins"), 8, 166, 268, 130);
  Label1 = formkit::MakeLabel(MarginsGB, QStringLiteral("Label1"), QStringLiteral("Top"), 10, 24);
  Topmargin = formkit::MakeEdit(MarginsGB, QStringLiteral("Topmargin"), 60, 20, 64);
  Label2 = formkit::MakeLabel(MarginsGB, QStringLiteral("Label2"), QStringLiteral("Bottom"), 136, 24);
  BottomMargin = formkit::MakeEdit(MarginsGB, QStringLiteral("BottomMargin"), 190, 20, 64);
  Label3 = formkit::MakeLabel(MarginsGB, QStringLiteral("Label3"), QStringLiteral("Left"), 10, 50);
  LeftMargin = formkit::MakeEdit(MarginsGB, QStringLiteral("LeftMargin"), 60, 46, 64);
  Label4 = formkit::MakeLabel(MarginsGB, QStringLiteral("Label4"), QStringLiteral("Right"), 136, 50);
  RightMargin = formkit::MakeEdit(MarginsGB, QStringLiteral("RightMargin"), 190, 46, 64);
  Label7 = formkit::MakeLabel(MarginsGB, QStringLiteral("Label7"), QStringLiteral("Column space"), 10, 76);
  ColumnMargin = formkit::MakeEdit(MarginsGB, QStringLiteral("ColumnMargin"), 190, 72, 64);
  Label8 = formkit::MakeLabel(MarginsGB, QStringLiteral("Label8"), QStringLiteral("Number of columns"), 10, 102);
  Columns = formkit::MakeEdit(MarginsGB, QStringLiteral("Columns"), 150, 98, 40);
  Columns->SetText(QStringLiteral("1"));
  SpeedButton1 = formkit::MakeButton(MarginsGB, QStringLiteral("SpeedButton1"), QStringLiteral("+"), 194, 98, 28, 21);
  SpeedButton2 = formkit::MakeButton(MarginsGB, QStringLiteral("SpeedButton2"), QStringLiteral("-"), 226, 98, 28, 21);
}

void TRgCompEd::BuildOtherGroup() {
  OtherGB = formkit::MakeGroup(this, QStringLiteral("OtherGB"), QStringLiteral("Other"), 8, 300, 268, 110);
  Label9 = formkit::MakeLabel(OtherGB, QStringLiteral("Label9"), QStringLiteral("Units"), 10, 24);
  Units = new ComboBox(OtherGB, QStringLiteral("Units"));
  Units->setGeometry(60, 20, 198, 22);
  // The position in this list is cast to and from TRgUnit, so the items must keep the order of
  // that enumeration and must not be sorted.
  Units->SetItems({QStringLiteral("MM"), QStringLiteral("Inches"), QStringLiteral("Pixes"),
                   QStringLiteral("Characters"), QStringLiteral("Native")});
  Label10 = formkit::MakeLabel(OtherGB, QStringLiteral("Label10"), QStringLiteral("Font"), 10, 52);
  FontName = new ComboBox(OtherGB, QStringLiteral("FontName"));
  FontName->setGeometry(60, 48, 198, 22);
  Label11 = formkit::MakeLabel(OtherGB, QStringLiteral("Label11"), QStringLiteral("Size"), 10, 80);
  // Built as an editable box, unlike the font name: a size outside the list can be typed, and its
  // line edit is watched by the event filter.
  FontSize = new ComboBox(OtherGB, QStringLiteral("FontSize"), true);
  FontSize->setGeometry(60, 76, 80, 22);
}

void TRgCompEd::BuildPageFrameGroup() {
  PageFrameGB =
      formkit::MakeGroup(this, QStringLiteral("PageFrameGB"), QStringLiteral("Page frame"), 284, 52, 268, 130);
  Label12 = formkit::MakeLabel(PageFrameGB, QStringLiteral("Label12"), QStringLiteral("Color"), 10, 24);
  FrameColor = new QFrame(PageFrameGB);
  FrameColor->setObjectName(QStringLiteral("FrameColor"));
  FrameColor->setGeometry(60, 20, 40, 21);
  FrameColor->setFrameShape(QFrame::Box);
  FrameColor->setAutoFillBackground(true);
  ColorButton =
      formkit::MakeButton(PageFrameGB, QStringLiteral("ColorButton"), QStringLiteral("Change"), 110, 19, 70, 23);
  PageFrameTop = formkit::MakeCheck(PageFrameGB, QStringLiteral("PageFrameTop"), QStringLiteral("Top"), 10, 50, 70);
  PageFrameBottom =
      formkit::MakeCheck(PageFrameGB, QStringLiteral("PageFrameBottom"), QStringLiteral("Bottom"), 90, 50, 80);
  PageFrameLeft = formkit::MakeCheck(PageFrameGB, QStringLiteral("PageFrameLeft"), QStringLiteral("Left"), 10, 72, 70);
  PageFrameRight =
      formkit::MakeCheck(PageFrameGB, QStringLiteral("PageFrameRight"), QStringLiteral("Right"), 90, 72, 80);
  Label13 = formkit::MakeLabel(PageFrameGB, QStringLiteral("Label13"), QStringLiteral("Frame width"), 10, 102);
  PageFramePenWidth = formkit::MakeEdit(PageFrameGB, QStringLiteral("PageFramePenWidth"), 100, 98, 40);
  PageFramePenWidth->SetText(QStringLiteral("0"));
  SpeedButton3 = formkit::MakeButton(PageFrameGB, QStringLiteral("SpeedButton3"), QStringLiteral("+"), 144, 98, 28, 21);
  SpeedButton4 = formkit::MakeButton(PageFrameGB, QStringLiteral("SpeedButton4"), QStringLiteral("-"), 176, 98, 28, 21);
  // Needs FrameColor to exist. It gives frameColor_ and the swatch a common start until GetValues
  // loads the report's colour.
  SetFrameColorValue(0);
}

void TRgCompEd::BuildBandsGroup() {
  BandsGB = formkit::MakeGroup(this, QStringLiteral("BandsGB"), QStringLiteral("Bands"), 284, 186, 268, 250);
  Label14 = formkit::MakeLabel(BandsGB, QStringLiteral("Label14"), QStringLiteral("Length"), 190, 16);
  Label15 = formkit::MakeLabel(BandsGB, QStringLiteral("Label15"), QStringLiteral("Length"), 190, 16);
  Label15->hide();  // the second column's heading; one column of bands here
  // Each row holds the addresses of the member pointers, because the controls do not exist yet;
  // the loop creates them and stores them through these addresses.
  const struct {
    CheckBox** box;
    Edit** length;
    const char* boxName;
    const char* caption;
    const char* lengthName;
  } rows[] = {{&Title, &TitleLength, "Title", "Title", "TitleLength"},
              {&PageHeader, &PageHeaderLength, "PageHeader", "Page header", "PageHeaderLength"},
              {&ColumnHeader, &ColumnHeaderLength, "ColumnHeader", "Column header", "ColumnHeaderLength"},
              {&Detail, &DetailLength, "Detail", "Detail band", "DetailLength"},
              {&PageFooter, &PageFooterLength, "PageFooter", "Page footer", "PageFooterLength"},
              {&Summary, &SummaryLength, "Summary", "Summary", "SummaryLength"}};
  int y = 34;
  for (const auto& row : rows) {
    *row.box =
        formkit::MakeCheck(BandsGB, QString::fromLatin1(row.boxName), QString::fromLatin1(row.caption), 10, y + 2, 160);
    *row.length = formkit::MakeEdit(BandsGB, QString::fromLatin1(row.lengthName), 190, y, 64);
    // Six rows of 26 pixels from 34 leave y at 190, which puts the two option boxes below at 194
    // and 216.
    y += 26;
  }
  FirstPageHeader = formkit::MakeCheck(BandsGB, QStringLiteral("FirstPageHeader"),
                                       QStringLiteral("Print first page header"), 10, y + 4, 240);
  LastPageFooter = formkit::MakeCheck(BandsGB, QStringLiteral("LastPageFooter"),
                                      QStringLiteral("Print last page footer"), 10, y + 26, 240);
}

void TRgCompEd::BuildButtons() {
  About = formkit::MakeButton(this, QStringLiteral("About"), reports::RgLoadStr(reports::SrgAboutRg), 8, 462, 170, 27);
  Preview = formkit::MakeButton(this, QStringLiteral("Preview"), QStringLiteral("&Preview"), 186, 462, 80, 27);
  Apply1 = formkit::MakeButton(this, QStringLiteral("Apply1"), QStringLiteral("&Apply"), 292, 462, 80, 27);
  OK1 = formkit::MakeButton(this, QStringLiteral("OK1"), QStringLiteral("OK"), 380, 462, 80, 27);
  // OK1 gets no modal result of its own, because OK1Click must be able to keep the dialog open
  // when a field is refused. Cancel1 has nothing to check and carries its result directly.
  OK1->SetDefault(true);
  Cancel1 = formkit::MakeButton(this, QStringLiteral("Cancel1"), QStringLiteral("Cancel"), 468, 462, 80, 27);
  Cancel1->SetCancel(true);
  Cancel1->SetModalResult(kModalCancel);
}

// Must run after all the Build methods, since it copies the pointers they set. A new number field
// has to be added to one of the two lists: the list selects how its text is read, and a field in
// neither is not checked on leaving.
void TRgCompEd::WatchEdits() {
  lengthEdits_ = {PageWidth,    PageLength,       Topmargin,    BottomMargin,     LeftMargin,
                  RightMargin,  ColumnMargin,     TitleLength,  PageHeaderLength, ColumnHeaderLength,
                  DetailLength, PageFooterLength, SummaryLength};
  wholeEdits_ = {Columns, PageFramePenWidth};
  for (Edit* edit : lengthEdits_) edit->installEventFilter(this);
  for (Edit* edit : wholeEdits_) edit->installEventFilter(this);
  // The line edit inside the combo box is not an Edit and cannot join wholeEdits_; IsWholeEdit
  // recognises it separately. It is null if the box is not editable.
  if (FontSize->lineEdit()) FontSize->lineEdit()->installEventFilter(this);
}

void TRgCompEd::WireButtons() {
  OK1->OnClick = [this](QObject*) { OK1Click(); };
  Cancel1->OnClick = [this](QObject*) { Cancel1Click(); };
  Apply1->OnClick = [this](QObject*) { Apply1Click(); };
  Preview->OnClick = [this](QObject*) { PreviewClick(); };
  About->OnClick = [this](QObject*) { AboutClick(); };
  ColorButton->OnClick = [this](QObject*) { ColorButtonClick(); };
  SpeedButton1->OnClick = [this](QObject*) { SpeedButton1Click(); };
  SpeedButton2->OnClick = [this](QObject*) { SpeedButton2Click(); };
  SpeedButton3->OnClick = [this](QObject*) { SpeedButton3Click(); };
  SpeedButton4->OnClick = [this](QObject*) { SpeedButton4Click(); };
}

void TRgCompEd::FillPaperAndFontLists() {
  // Both sorted.
  QStringList papers;
  // Relies on the paper sizes being numbered from 0 without gaps. Sorting then breaks the link
  // between list position and enumeration value, so GetValues and SetValues match papers by name.
  for (int i = 0; i < reports::kRgPaperSizeCount; ++i) papers << reports::RgPaperName(static_cast<TRgPaperSize>(i));
  papers.sort();
  PaperSize->SetItems(papers);
  QStringList fonts = reports::GetFonts(reports::TCustomReport::DefaultSystemPrinter);
  fonts.sort();
  FontName->SetItems(fonts);
}

TRgCompEd::~TRgCompEd() = default;

// Loads the controls at once, dropping whatever was typed before. With null the controls keep
// their contents, and SetValues, PreviewClick and GetValues do nothing.
void TRgCompEd::SetReport(reports::TCustomReport* report) {
  editedReport_ = report;
  if (report) GetValues();
}

// Keeps the stored colour and the swatch in step; frameColor_ is what SetValues writes to the
// report.
void TRgCompEd::SetFrameColorValue(Color color) {
  frameColor_ = color;
  QPalette palette = FrameColor->palette();
  palette.setColor(QPalette::Window, ToQColor(color));
  FrameColor->setPalette(palette);
}

// Pairs each band's number in the report's Bands with its check box and length field. The numbers
// are not positions in this list, and 5 has no row in the dialog. SetValues checks the lengths and
// sets the bands in the order given here.
std::array<TRgCompEd::BandRow, 6> TRgCompEd::BandRows() const {
  return {BandRow{2, PageHeader, PageHeaderLength},     BandRow{1, Title, TitleLength},
          BandRow{3, ColumnHeader, ColumnHeaderLength}, BandRow{4, Detail, DetailLength},
          BandRow{7, Summary, SummaryLength},           BandRow{6, PageFooter, PageFooterLength}};
}

void TRgCompEd::GetValues() {
  reports::TCustomReport* report = editedReport_;
  if (!report) return;
  reports::TRgPage& page = report->Page;
  // A name that is not in the list gives index -1, which selects nothing; SetValues then finds no
  // paper and leaves the report's size as it is.
  PaperSize->SetItemIndex(PaperSize->findText(reports::RgPaperName(page.PaperSize())));
  PageWidth->SetText(FormatLengthText(page.Width()));
  PageLength->SetText(FormatLengthText(page.Length()));
  OrientationCB->SetItemIndex(page.Orientation() == TRgOrientation::poLandscape ? 1 : 0);

  Topmargin->SetText(FormatLengthText(page.TopMargin()));
  BottomMargin->SetText(FormatLengthText(page.BottomMargin()));
  LeftMargin->SetText(FormatLengthText(page.LeftMargin()));
  RightMargin->SetText(FormatLengthText(page.RightMargin()));
  ColumnMargin->SetText(FormatLengthText(page.ColumnSpace()));
  Columns->SetText(QString::number(page.Columns()));

  // A font this machine does not list stays the report's: it is shown (and
  // stored back) rather than replaced by nothing.
  if (FontName->findText(report->Font.Name) < 0 && !report->Font.Name.isEmpty()) FontName->addItem(report->Font.Name);
  FontName->SetItemIndex(FontName->findText(report->Font.Name));
  PopulateFontSizeCombo(*FontSize);
  // Written after the list is filled, so that filling it cannot replace the report's size.
  FontSize->setEditText(QString::number(qRound(report->Font.size)));

  PageFrameTop->SetChecked(report->Frame.DrawTop);
  PageFrameBottom->SetChecked(report->Frame.DrawBottom);
  PageFrameLeft->SetChecked(report->Frame.DrawLeft);
  PageFrameRight->SetChecked(report->Frame.DrawRight);
  SetFrameColorValue(report->Frame.FrameColor);
  Units->SetItemIndex(static_cast<int>(report->GetUnits()));
  PageFramePenWidth->SetText(QString::number(report->Frame.Width));

  for (const BandRow& row : BandRows()) {
    reports::TRgCustomBand* band = report->Bands.GetBand(row.index);
    row.box->SetChecked(band != nullptr);
    // Without a band the old text stays in the field. It does no harm to SetValues, which reads a
    // length only when its box is ticked.
    if (band) row.length->SetText(FormatLengthText(band->Size.Height()));
  }
  FirstPageHeader->SetChecked((report->Options & reports::FirstPageHeader) != 0);
  LastPageFooter->SetChecked((report->Options & reports::LastPageFooter) != 0);
}

// Takes the base type because the event filter only knows a QLineEdit; pointers are compared, so
// null matches no field.
bool TRgCompEd::IsLengthEdit(const QLineEdit* edit) const {
  return std::find(lengthEdits_.begin(), lengthEdits_.end(), edit) != lengthEdits_.end();
}

bool TRgCompEd::IsWholeEdit(const QLineEdit* edit) const {
  // The null test matters: without it, a null edit would equal the missing line edit of a box that
  // is not editable.
  if (edit && edit == FontSize->lineEdit()) return true;
  return std::find(wholeEdits_.begin(), wholeEdits_.end(), edit) != wholeEdits_.end();
}

// The one place that picks the reader for a field, so leaving a field and storing it judge the
// text by the same rules.
TRgCompEdValue TRgCompEd::ReadText(const QLineEdit* edit) const {
  return IsWholeEdit(edit) ? ReadWholeText(edit->text(), WholeMinimum(edit)) : ReadLengthText(edit->text());
}

void TRgCompEd::Refuse(Edit* edit, const QString& message) {
  ShowRefusal(message);
  // The focus moves after the message has been closed, to the field that needs correcting. A
  // dialog that is not on screen gets the message only.
  if (edit && isVisible()) edit->setFocus();
}

std::optional<double> TRgCompEd::ReadField(Edit* edit) {
  const TRgCompEdValue read = ReadText(edit);
  if (!read.value) Refuse(edit, read.message);
  return read.value;
}

// Works in two stages: it collects and reads the needed fields, then writes them. A refused field
// ends it with false while the report is still untouched, and so does a missing report. Fields
// that do not apply, such as the length of an unticked band, are not read and cannot block the
// user.
bool TRgCompEd::SetValues() {
  reports::TCustomReport* report = editedReport_;
  if (!report) return false;

  // Every value is read before anything changes.
  std::map<const Edit*, double> values;
  std::vector<Edit*> needed = {Topmargin,    BottomMargin, LeftMargin,       RightMargin,
                               ColumnMargin, Columns,      PageFramePenWidth};
  std::optional<TRgPaperSize> paper;
  for (int i = 0; i < reports::kRgPaperSizeCount; ++i)
    if (reports::RgPaperName(static_cast<TRgPaperSize>(i)) == PaperSize->Text()) {
      paper = static_cast<TRgPaperSize>(i);
      break;
    }
  // Width and length count only for the custom paper. If the chosen text names no known paper, the
  // report's present size decides.
  const bool custom = (paper ? *paper : report->Page.PaperSize()) == TRgPaperSize::Custom;
  // Placed in front so that the fields are checked, and the first bad one reported, from the top
  // of the dialog down.
  if (custom) needed.insert(needed.begin(), {PageWidth, PageLength});
  for (const BandRow& row : BandRows())
    if (row.box->Checked() && !row.length->Text().isEmpty()) needed.push_back(row.length);
  for (Edit* edit : needed) {
    const std::optional<double> value = ReadField(edit);
    if (!value) return false;
    values[edit] = *value;
  }
  // Read apart from the others because it is a combo box and not an Edit; a size of 0 is refused.
  const TRgCompEdValue fontSize = ReadWholeText(FontSize->Text(), 1);
  if (!fontSize.value) {
    ShowRefusal(fontSize.message);
    if (isVisible()) FontSize->setFocus();
    return false;
  }

  // All input has been accepted by here; from this point on the method only writes and ends with
  // true.
  reports::TRgPage& page = report->Page;
  if (paper) page.SetPaperSize(*paper);
  // Tested after the paper has been set, so that width and length are written only to a page that
  // is now custom.
  if (page.PaperSize() == TRgPaperSize::Custom && custom) {
    page.SetWidth(values[PageWidth]);
    page.SetLength(values[PageLength]);
  }
  page.SetOrientation(OrientationCB->ItemIndex() != 0 ? TRgOrientation::poLandscape : TRgOrientation::poPortrait);
  page.SetTopMargin(values[Topmargin]);
  page.SetBottomMargin(values[BottomMargin]);
  page.SetLeftMargin(values[LeftMargin]);
  page.SetRightMargin(values[RightMargin]);
  page.SetColumnSpace(values[ColumnMargin]);
  page.SetColumns(static_cast<int>(values[Columns]));
  // An empty choice keeps the report's font name.
  if (!FontName->Text().isEmpty()) report->Font.Name = FontName->Text();
  report->Font.size = *fontSize.value;

  report->Frame.SetValue(reports::TRgFrame::kLeft, PageFrameLeft->Checked());
  report->Frame.SetValue(reports::TRgFrame::kRight, PageFrameRight->Checked());
  report->Frame.SetValue(reports::TRgFrame::kTop, PageFrameTop->Checked());
  report->Frame.SetValue(reports::TRgFrame::kBottom, PageFrameBottom->Checked());
  report->Frame.FrameColor = frameColor_;
  report->Frame.Width = static_cast<int>(values[PageFramePenWidth]);

  for (const BandRow& row : BandRows()) {
    // The band is switched on or off before its height is set, so a newly ticked band can be found
    // by GetBand. A ticked band with an empty length is left at the height it has.
    report->Bands.SetHasBand(row.index, row.box->Checked());
    if (row.box->Checked() && !row.length->Text().isEmpty())
      if (reports::TRgCustomBand* band = report->Bands.GetBand(row.index)) band->Size.SetHeight(values[row.length]);
  }

  // The unit changes after the lengths, which were typed under the old one, have been stored.
  // After Apply the fields are read again under the new unit.
  if (Units->ItemIndex() >= 0) report->SetUnits(static_cast<TRgUnit>(Units->ItemIndex()));
  // Only the two options of the dialog change; the others stay as they were.
  unsigned options = report->Options & ~unsigned(reports::FirstPageHeader | reports::LastPageFooter);
  if (FirstPageHeader->Checked()) options |= reports::FirstPageHeader;
  if (LastPageFooter->Checked()) options |= reports::LastPageFooter;
  report->Options = options;
  return true;
}

// Steps a whole-number field. The lowest int is passed as minimum so that a field below its own
// limit can still be stepped back into range: with minimum 1, "0" and +1 give 1. A step that would
// leave the range, such as 1000 and +1, is dropped without a message.
void TRgCompEd::ChangeValue(Edit* edit, int delta, int minimum) {
  const TRgCompEdValue read = ReadWholeText(edit->Text(), std::numeric_limits<int>::min());
  if (!read.value) {
    Refuse(edit, read.message);
    return;
  }
  const int value = static_cast<int>(*read.value);
  if (value + delta >= minimum && value + delta <= kLargestWhole) edit->SetText(QString::number(value + delta));
}

void TRgCompEd::OK1Click() {
  // A refused field, or no report, keeps the dialog open.
  if (SetValues()) SetModalResult(kModalOk);
}

void TRgCompEd::Cancel1Click() { SetModalResult(kModalCancel); }

void TRgCompEd::Apply1Click() {
  // Reading back shows what the report actually holds now, with lengths in their two-decimal form.
  if (SetValues()) GetValues();
}

void TRgCompEd::PreviewClick() {
  // Shows the report as it stands; changes not yet applied do not appear.
  if (editedReport_) editedReport_->Preview();
}

void TRgCompEd::AboutClick() {
  // The box opens over the dialog: hiding a window that is itself modal would
  // end its own modal loop.
  TRgAboutBox box(this);
  box.ShowModal();
}

void TRgCompEd::ColorButtonClick() {
  ColorDialog dialog(this, QStringLiteral("ColorDialog1"));
  // Starts from the colour last chosen here, which may not have reached the report yet. Cancelling
  // leaves it unchanged.
  dialog.SetColor(ToQColor(frameColor_));
  if (dialog.Execute()) SetFrameColorValue(FromQColor(dialog.Color()));
}

// Returns true when the key may go on to the field and false when it is to be swallowed. edit is
// null if the watched object is not one of the number fields. Pasted text is not seen here and is
// checked on leaving the field.
bool TRgCompEd::FloatKeyPress(QLineEdit* edit, QKeyEvent& event) {
  if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
    // Enter does not move the focus, so the field is checked here as if it were being left; the
    // key then goes on.
    if (edit) PageWidthExit(edit);
    return true;
  }
  const QString text = event.text();
  // Keys without text, such as the arrows, must pass or the cursor could not be moved.
  if (text.isEmpty()) return true;
  const QChar c = text.at(0);
  // Control characters pass: Backspace, Delete and the Ctrl combinations for copy and paste, which
  // arrive as codes below 0x20.
  if (c == QChar(0x08) || c < QChar(0x20) || c == QChar(0x7F)) return true;
  if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return true;
  // A decimal point is allowed in length fields only; a minus sign reaches the end and is refused
  // in both kinds.
  if (text == QLocale().decimalPoint() && (!edit || !IsWholeEdit(edit))) return true;
  return false;
}

// Serves every watched field, not just the width. One saved text is enough because only one field
// has the focus at a time.
void TRgCompEd::PageWidthEnter(QLineEdit* edit) { SavedText = edit->text(); }

// Checks a field on leaving: a bad text is replaced by the one saved on entry, and a good length
// is rewritten, "12.5" as "12.50". Whole numbers stay as typed.
void TRgCompEd::PageWidthExit(QLineEdit* edit) {
  // The message box takes the focus and can send another focus-out while the first check is still
  // running; the flag stops that second round.
  if (checking_) return;
  // An empty length is left alone (a band without a length keeps its own);
  // an empty whole number is refused like any other bad text.
  if (edit->text().isEmpty() && !IsWholeEdit(edit)) return;
  checking_ = true;
  const TRgCompEdValue read = ReadText(edit);
  if (!read.value) {
    // Restored before the message appears, so the field already holds its earlier text while the
    // box is open.
    edit->setText(SavedText);
    ShowRefusal(read.message);
  } else if (IsLengthEdit(edit)) {
    edit->setText(FormatLengthText(*read.value));
  }
  checking_ = false;
}

// Sees the events of the watched fields before they do. Returning true stops an event; everything
// else continues to the form's own filter. Focus-out also arrives when another window takes the
// focus, so the check then runs as well.
bool TRgCompEd::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  // An unlisted line edit is treated as no field: its keys are still filtered, but its text is
  // neither saved nor checked.
  if (edit && !IsLengthEdit(edit) && !IsWholeEdit(edit)) edit = nullptr;
  switch (event->type()) {
    case QEvent::KeyPress:
      if (!FloatKeyPress(edit, *static_cast<QKeyEvent*>(event))) return true;
      break;
    case QEvent::FocusIn:
      if (edit) PageWidthEnter(edit);
      break;
    case QEvent::FocusOut:
      if (edit) PageWidthExit(edit);
      break;
    default: break;
  }
  return Form::eventFilter(watched, event);
}

}  // namespace vandrel::reportviewers
