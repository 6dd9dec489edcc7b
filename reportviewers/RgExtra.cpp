#include "reportviewers/RgExtra.h"

#include <QSet>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/canvas/EmfRecords.h"
#include "platform/tables/Dataset.h"
#include "reports/RgBand.h"
#include "reports/RgExprCtrls.h"
#include "reports/RgPrintDialog.h"
#include "reports/RgTextCtrls.h"

namespace vandrel::reportviewers {

namespace {
constexpr std::uint32_t kExtTextOutA = 83;

// The characters of a text-out record; empty for any other record or a
// damaged one.
QString RecordText(const emf::Record& record) {
  if (record.Type() != emf::kExtTextOutW && record.Type() != kExtTextOutA) return QString();
  const auto count = record.U32(44);
  const auto offset = record.U32(48);
  if (!count || !offset) return QString();
  const bool wide = record.Type() == emf::kExtTextOutW;
  const std::size_t width = wide ? 2 : 1;
  if (*count > record.Size() || !record.Has(*offset, static_cast<std::size_t>(*count) * width)) return QString();
  const std::uint8_t* at = record.Data() + *offset;
  QString text;
  text.reserve(static_cast<qsizetype>(*count));
  for (std::uint32_t i = 0; i < *count; ++i) {
    // Whole UTF-16 units: a text beyond Latin-1 compares as it is.
    const char16_t c = wide ? static_cast<char16_t>(at[2 * i] | (at[2 * i + 1] << 8)) : static_cast<char16_t>(at[i]);
    text += QChar(c);
  }
  return text;
}
}  // namespace

bool StrInMetafile(const QString& text, const reports::TRgPageImage& metafile, bool caseSensitive) {
  if (text.isEmpty()) return false;
  const QString wanted = caseSensitive ? text : text.toUpper();
  emf::Reader reader(metafile);
  while (auto record = reader.Next()) {
    QString found = RecordText(*record);
    if (found.isEmpty()) continue;
    if (!caseSensitive) found = found.toUpper();
    if (found.contains(wanted)) return true;
  }
  return false;
}

}  // namespace vandrel::reportviewers

// --- builders ------------------------------------------------------------------------

namespace vandrel::reportviewers {

using reports::TCustomReport;
using reports::TRgBand;
using reports::TRgPage;

namespace {

// Usable width of the page in 0.1 mm.
double BodyWidth(const TCustomReport& report) {
  return report.Page.Stored(TRgPage::kWidth) - report.Page.Stored(TRgPage::kLeftMargin) -
         report.Page.Stored(TRgPage::kRightMargin);
}

// The printed width of a text in 0.1 mm: measured on the screen where there
// are fonts, else 2 mm a character.
double TextWidth01mm(const TCustomReport& report, const reports::TRgExportFont& font, const QString& text) {
  const int pixels = report.TextWidth(font, text);
  return pixels > 0 ? pixels * 254.0 / 96 : text.size() * 20.0;
}

double TextHeight01mm(const TCustomReport& report, const reports::TRgExportFont& font) {
  const int pixels = report.TextHeight(font, QStringLiteral("Xg"));
  return pixels > 0 ? pixels * 254.0 / 96 : font.Points * 254.0 / 72 * 1.2;
}

// The characters a field shows.
int DisplayWidth(const FieldDef& field) {
  switch (field.type) {
    case FieldType::String: return std::max(1, field.size);
    case FieldType::SmallInt: return 6;
    case FieldType::Integer:
    case FieldType::AutoInc: return 11;
    case FieldType::Float:
    case FieldType::Currency: return 10;
    case FieldType::Boolean: return 5;
    case FieldType::Date:
    case FieldType::Time: return 10;
    case FieldType::DateTime: return 18;
    default: return 10;
  }
}

bool NumericField(const FieldDef& field) {
  switch (field.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::Float:
    case FieldType::Currency: return true;
    default: return false;
  }
}

// The right edge of the band's controls, 0.1 mm.
double RightEdge(const reports::TRgCustomBand& band) {
  double right = 0;
  for (const auto& control : band.Printables())
    right = std::max(right, control->Size.Stored(reports::TRgPrintableSize::kLeft) +
                                control->Size.Stored(reports::TRgPrintableSize::kWidth));
  return right;
}

}  // namespace

TRgBuilder::TRgBuilder() { ReportFont.Name = QStringLiteral("Arial"); }

TRgBuilder::~TRgBuilder() { DropReport(); }

void TRgBuilder::DropReport() {
  owned_.reset();
  report_ = nullptr;
}

void TRgBuilder::SetBuiltReport(TCustomReport* report) {
  if (active_) return;
  given_ = report;
}

void TRgBuilder::SetActive(bool active) {
  if (active == active_) return;
  if (active) {
    BuildFramework();
  } else {
    DropReport();
  }
  active_ = active;
}

void TRgBuilder::SetOrientation(reports::TRgOrientation orientation) {
  orientation_ = orientation;
  if (active_ && report_) report_->Page.SetOrientation(orientation);
}

void TRgBuilder::SetTitle(const QString& title) {
  title_ = title;
  if (active_ && report_) report_->ReportTitle = title;
}

std::unique_ptr<TCustomReport> TRgBuilder::FetchReport() {
  if (!active_) return nullptr;
  std::unique_ptr<TCustomReport> report = std::move(owned_);
  report_ = nullptr;
  active_ = false;
  return report;
}

QString TRgBuilder::NewName(const QString& base) {
  const QString stem = base.mid(1);
  const int count = ++baseNames_[stem.toUpper()];
  return stem + QString::number(count);
}

namespace {
// The class name of a control as the program spells it ("TRgLabel"), from
// its type's mangled name (its length, then the name).
QString ClassNameOf(const reports::TRgPrintable& control) {
  const QString mangled = QString::fromLatin1(typeid(control).name());
  const qsizetype at = mangled.lastIndexOf(QStringLiteral("TRg"));
  if (at < 1) return QStringLiteral("TRgControl");
  qsizetype digits = at;
  while (digits > 0 && mangled[digits - 1].isDigit()) --digits;
  const int length = mangled.mid(digits, at - digits).toInt();
  return length > 0 ? mangled.mid(at, length) : QStringLiteral("TRgControl");
}
}  // namespace

void TRgBuilder::RenameObjects() {
  if (!report_) return;
  QSet<QString> used;
  for (const auto& band : report_->Components()) {
    used.insert(band->Name.toUpper());
    for (const auto& control : band->Printables()) used.insert(control->Name.toUpper());
  }
  const auto unique = [&used](const QString& base) {
    for (int n = 1;; ++n) {
      const QString name = base + QString::number(n);
      if (!used.contains(name.toUpper())) {
        used.insert(name.toUpper());
        return name;
      }
    }
  };
  for (const auto& band : report_->Components()) {
    if (band->Name.isEmpty()) band->Name = unique(QStringLiteral("RgBand"));
    for (const auto& control : band->Printables())
      if (control->Name.isEmpty()) control->Name = unique(ClassNameOf(*control).mid(1));
  }
}

void TRgBuilder::BuildFramework() {
  if (report_) return;
  if (given_) {
    // The caller's report: nothing is added to its framework.
    report_ = given_;
    return;
  }
  owned_ = std::make_unique<reports::TReport>();
  report_ = owned_.get();
  TCustomReport& r = *report_;
  r.SetUnits(reports::TRgUnit::Native);
  r.Page.SetOrientation(orientation_);
  r.Font = ReportFont;
  r.ReportTitle = title_;
  if (!title_.isEmpty()) {
    TRgBand* titleBand = static_cast<TRgBand*>(r.Bands.GetBand(1));
    if (!titleBand) {
      r.Bands.SetHasTitle(true);
      titleBand = static_cast<TRgBand*>(r.Bands.GetBand(1));
    }
    auto* label = titleBand->AddPrintable<reports::TRgLabel>();
    label->AutoSize = true;
    label->SetAlignment(reports::TRgAlignment::taCenter);
    label->SetAlignToBand(true);
    label->SetFont(reports::TRgExportFont{QStringLiteral("Arial"), 14, reports::fsBold});
    label->SetCaption(title_);
    const double height = TextHeight01mm(r, label->GetFont());
    label->Size.SetWidth(TextWidth01mm(r, label->GetFont(), title_));
    label->Size.SetHeight(height);
    if (titleBand->Size.StoredLength() < height) titleBand->Size.SetHeight(std::round(height * 1.5));
  }
  const bool hadFooter = r.Bands.HasPageFooter();
  if (!hadFooter) r.Bands.SetHasPageFooter(true);
  reports::TRgCustomBand* footer = r.Bands.GetBand(6);
  auto* page = footer->AddPrintable<reports::TRgExpr>();
  page->SetAlignment(reports::TRgAlignment::taRightJustify);
  page->SetAlignToBand(true);
  page->SetExpression(QStringLiteral("'Page ' + PageNumber"));
  const double height = TextHeight01mm(r, page->GetFont());
  page->Size.SetHeight(height);
  page->Size.SetWidth(TextWidth01mm(r, page->GetFont(), QStringLiteral("Page 9999")));
  if (!hadFooter) footer->Size.SetHeight(std::round(height * 1.5));
}

void TRgListBuilder::AddAllFields() {
  fieldNames_.clear();
  if (!SourceDataSet) return;
  for (int i = 0; i < SourceDataSet->FieldCount(); ++i)
    fieldNames_ << QString::fromStdString(SourceDataSet->Field(i).name);
}

void TRgListBuilder::SetActive(bool active) {
  if (active == BuildActive()) return;
  if (!active || !SourceDataSet) {
    TRgBuilder::SetActive(false);
    return;
  }
  TRgBuilder::SetActive(true);
  BuildList();
}

void TRgListBuilder::BuildList() {
  TCustomReport* report = BuiltReport();
  if (!report) return;
  const bool hadDetail = report->Bands.HasDetail();
  const bool hadHeader = report->Bands.HasColumnHeader();
  if (!hadDetail) report->Bands.SetHasDetail(true);
  if (!hadHeader) report->Bands.SetHasColumnHeader(true);
  reports::TRgCustomBand* detail = report->Bands.GetBand(4);
  reports::TRgCustomBand* header = report->Bands.GetBand(3);
  double h = std::round(detail->Size.StoredLength() / 1.5);
  if (auto* list = dynamic_cast<reports::TReport*>(report)) list->SetDataSet(SourceDataSet);
  if (SourceDataSet) {
    std::vector<int> fields;
    if (fieldNames_.isEmpty()) {
      for (int i = 0; i < SourceDataSet->FieldCount(); ++i) fields.push_back(i);
    } else {
      for (const QString& name : fieldNames_) {
        const int index = SourceDataSet->FieldIndex(name.toStdString());
        if (index < 0) throw reports::ERgReportError(QStringLiteral("Field '%1' not found").arg(name));
        fields.push_back(index);
      }
    }
    static const QString kRefused = QStringLiteral(" /\\&%-");
    for (int index : fields) {
      const FieldDef& field = SourceDataSet->Field(index);
      const QString name = QString::fromStdString(field.name);
      if (field.type == FieldType::Blob || field.type == FieldType::Memo) continue;
      if (std::any_of(kRefused.begin(), kRefused.end(), [&](QChar c) { return name.contains(c); })) continue;
      const double left = RightEdge(*header);
      const double width = TextWidth01mm(*report, reports::TRgExportFont{report->Font.Name, report->Font.size},
                                         QString(DisplayWidth(field), u'X'));
      if (left + width > BodyWidth(*report)) {
        // Once across the page; a column that does not fit even then is left out.
        if (PageOrientation() == reports::TRgOrientation::poPortrait)
          SetOrientation(reports::TRgOrientation::poLandscape);
        if (left + width > BodyWidth(*report)) continue;
      }
      auto* label = header->AddPrintable<reports::TRgLabel>();
      h = TextHeight01mm(*report, label->GetFont());
      label->AutoSize = false;
      label->SetCaption(name);
      label->Size.SetLeft(left);
      label->Size.SetWidth(width);
      label->Size.SetHeight(h);
      label->Frame.DrawBottom = true;
      auto* expr = detail->AddPrintable<reports::TRgExpr>();
      expr->AutoSize = false;
      expr->SetExpression(QStringLiteral("[") + name + QStringLiteral("]"));
      expr->Size.SetLeft(left);
      expr->Size.SetWidth(width);
      expr->Size.SetHeight(h);
      expr->SetAlignment(NumericField(field) ? reports::TRgAlignment::taRightJustify
                                             : reports::TRgAlignment::taLeftJustify);
    }
  }
  if (!hadDetail) detail->Size.SetHeight(std::round(h * 1.5));
  if (!hadHeader) header->Size.SetHeight(std::round(h * 1.5));
  RenameObjects();
}

namespace {
void CreateList(TRgListBuilder& builder, Dataset* dataset, const QString& title, const QStringList& fieldNames) {
  builder.SourceDataSet = dataset;
  builder.SetTitle(title);
  if (!fieldNames.isEmpty()) builder.SetFields(fieldNames);
  builder.SetActive(true);
}
}  // namespace

void RgCreateList(std::unique_ptr<TCustomReport>& report, Dataset* dataset, const QString& title,
                  const QStringList& fieldNames) {
  if (report) {
    RgCreateList(*report, dataset, title, fieldNames);
    return;
  }
  TRgListBuilder builder;
  CreateList(builder, dataset, title, fieldNames);
  if (builder.BuildActive()) report = builder.FetchReport();
}

void RgCreateList(TCustomReport& report, Dataset* dataset, const QString& title, const QStringList& fieldNames) {
  TRgListBuilder builder;
  builder.SetBuiltReport(&report);
  CreateList(builder, dataset, title, fieldNames);
  // The report was the caller's all along: the builder lets go of it.
  builder.FetchReport().release();
}

// --- the print job and the page-file handler -------------------------------------------

void TRgPrintJob::Run(bool preview) {
  auto report = std::make_unique<reports::TReport>();
  auto printer = std::make_unique<reports::TRgPrinter>(report.get());
  if (preview) {
    printer->SetDestination(reports::TRgPrinterDestination::rgdMetafile);
    printer->BeginDoc();
    CreateOutput(*printer);
    printer->EndDoc();
    // The window's own loop is the wait until it closes.
    printer->PreviewModal();
    if (QWidget* form = printer->PreviewForm()) delete form;
  } else {
    printer->SetDestination(reports::TRgPrinterDestination::rgdPrinter);
    if (!printer->PrintersInstalled()) return;
    printer->BeginDoc();
    CreateOutput(*printer);
    printer->EndDoc();
  }
}

void TRgPrintJob::Preview() { Run(true); }
void TRgPrintJob::Print() { Run(false); }

TRgPHandler::TRgPHandler() : carrier_(std::make_unique<reports::TReport>()) {}

TRgPHandler::~TRgPHandler() {
  if (printer_)
    if (QWidget* form = printer_->PreviewForm()) delete form;
}

void TRgPHandler::SetFilename(const QString& name) {
  if (name == fileName_) return;
  fileName_ = name;
  if (printer_)
    if (QWidget* form = printer_->PreviewForm()) delete form;
  printer_.reset();
  auto printer = std::make_unique<reports::TRgPrinter>(carrier_.get());
  printer->Load(name);
  printer_ = std::move(printer);
}

void TRgPHandler::Preview() {
  if (!printer_) return;
  carrier_->Page.SetOrientation(printer_->GetOrientation());
  printer_->PreviewModal();
}

void TRgPHandler::Print() {
  if (!printer_) return;
  carrier_->Page.SetOrientation(printer_->GetOrientation());
  printer_->Print();
}

void TRgPHandler::HandlePrintSetup() {
  reports::TRgSystemPrinter* system = reports::TCustomReport::DefaultSystemPrinter;
  if (!system) return;
  reports::TRgPrintDialog dialog(system);
  if (dialog.Execute() && printer_) printer_->SetPrinterIndex(system->PrinterIndex());
}

}  // namespace vandrel::reportviewers
