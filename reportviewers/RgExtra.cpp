/*
 * Searches recorded pages for text, builds list reports from a dataset, loads report layouts from
 * JSON, and previews or prints jobs and saved page files. A list builder takes its dataset, title
 * and fields first, because activation builds the framework and then the columns at once;
 * FetchReport hands the result over. The loader creates every component in file order and joins
 * them by name afterwards. Loaded reports stay in a shared map, together with the tables they
 * read, until RgFreeReport. Program datasets come from one registered callback that AllDataSets
 * asks on each call.
 */
#include "reportviewers/RgExtra.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <typeinfo>

#include "platform/canvas/EmfRecords.h"
#include "platform/os/DialogService.h"
#include "platform/tables/Dataset.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableEngine.h"
#include "reports/RgBand.h"
#include "reports/RgController.h"
#include "reports/RgControllerBand.h"
#include "reports/RgExprCtrls.h"
#include "reports/RgPrintDialog.h"
#include "reports/RgShapeCtrls.h"
#include "reports/RgTextCtrls.h"

namespace vandrel::reportviewers {

namespace {
constexpr std::uint32_t kExtTextOutA = 83;

// The characters of a text-out record; empty for any other record or a
// damaged one.
QString RecordText(const emf::Record& record) {
  if (record.Type() != emf::kExtTextOutW && record.Type() != kExtTextOutA) return QString();
  // U32 gives nothing when the value cannot be read, so a record too short for these two fields
  // ends as an empty text.
  const auto count = record.U32(44);
  const auto offset = record.U32(48);
  if (!count || !offset) return QString();
  const bool wide = record.Type() == emf::kExtTextOutW;
  const std::size_t width = wide ? 2 : 1;
  // The count is held against the record size before it is multiplied, which keeps the product
  // small. A wide text of 5 characters at offset 76 then needs 10 bytes from byte 76 on.
  if (*count > record.Size() || !record.Has(*offset, static_cast<std::size_t>(*count) * width)) return QString();
  const std::uint8_t* at = record.Data() + *offset;
  QString text;
  text.reserve(static_cast<qsizetype>(*count));
  // Wide characters are put together low byte first: 0x41 0x04 becomes U+0441. Narrow bytes are
  // widened one to one.
  for (std::uint32_t i = 0; i < *count; ++i) {
    // Whole UTF-16 units: a text beyond Latin-1 compares as it is.
    const char16_t c = wide ? static_cast<char16_t>(at[2 * i] | (at[2 * i + 1] << 8)) : static_cast<char16_t>(at[i]);
    text += QChar(c);
  }
  return text;
}
}  // namespace

// Each record is searched by itself, so a match has to lie within one text-out. Without case
// sensitivity both sides are turned to upper case, the wanted text just once before the loop. An
// empty text is not found anywhere.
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
  // Read from the page at every call, so the result follows a change of orientation; BuildList
  // relies on that when it tests a column a second time.
  return report.Page.Stored(TRgPage::kWidth) - report.Page.Stored(TRgPage::kLeftMargin) -
         report.Page.Stored(TRgPage::kRightMargin);
}

// The printed width of a text in 0.1 mm: measured on the screen where there
// are fonts, else 2 mm a character.
double TextWidth01mm(const TCustomReport& report, const reports::TRgExportFont& font, const QString& text) {
  // Pixels count 96 to the inch and an inch is 254 units: 48 pixels give 127. With no measurement,
  // 10 characters give 200.
  const int pixels = report.TextWidth(font, text);
  return pixels > 0 ? pixels * 254.0 / 96 : text.size() * 20.0;
}

double TextHeight01mm(const TCustomReport& report, const reports::TRgExportFont& font) {
  // The sample has a capital and a descender, so it spans the full line. Without fonts the height
  // is the point size plus a fifth: 12 points give 12 * 254 / 72 * 1.2 = 50.8.
  const int pixels = report.TextHeight(font, QStringLiteral("Xg"));
  return pixels > 0 ? pixels * 254.0 / 96 : font.Points * 254.0 / 72 * 1.2;
}

// The characters a field shows.
int DisplayWidth(const FieldDef& field) {
  // The result is turned into that many X characters to measure a column. A string field of size 0
  // still counts as one, so its column does not shrink to nothing.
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

// Decides the alignment of a list column: these types are set to the right, all others to the
// left.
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
  // Takes the furthest edge, not that of the last control, so the order of the controls does not
  // matter. An empty band gives 0, and the first column starts at the left.
  double right = 0;
  for (const auto& control : band.Printables())
    right = std::max(right, control->Size.Stored(reports::TRgPrintableSize::kLeft) +
                                control->Size.Stored(reports::TRgPrintableSize::kWidth));
  return right;
}

}  // namespace

TRgBuilder::TRgBuilder() { ReportFont.Name = QStringLiteral("Arial"); }

TRgBuilder::~TRgBuilder() { DropReport(); }

// report_ points either into owned_ or at the caller's report. Resetting owned_ deletes only a
// report made here; given_ is kept, so the next activation works on the caller's report again.
void TRgBuilder::DropReport() {
  owned_.reset();
  report_ = nullptr;
}

void TRgBuilder::SetBuiltReport(TCustomReport* report) {
  // While active, report_ is already in use, so a change of report is ignored until the builder is
  // inactive again.
  if (active_) return;
  given_ = report;
}

// Setting the present state again does nothing. Switching off discards a report that was built but
// not fetched.
void TRgBuilder::SetActive(bool active) {
  if (active == active_) return;
  if (active) {
    BuildFramework();
  } else {
    DropReport();
  }
  active_ = active;
}

// The value is kept for BuildFramework and, when active, also put on the report at once. A
// caller's report gets it only by this second way, since BuildFramework leaves such a report as it
// is.
void TRgBuilder::SetOrientation(reports::TRgOrientation orientation) {
  orientation_ = orientation;
  if (active_ && report_) report_->Page.SetOrientation(orientation);
}

// While active this changes the report's title property; the caption of a title label already
// built stays the same.
void TRgBuilder::SetTitle(const QString& title) {
  title_ = title;
  if (active_ && report_) report_->ReportTitle = title;
}

// Ownership passes to the caller and the builder becomes inactive, so its destructor finds nothing
// to delete. For a report set with SetBuiltReport the result is null, because owned_ is empty
// then.
std::unique_ptr<TCustomReport> TRgBuilder::FetchReport() {
  if (!active_) return nullptr;
  std::unique_ptr<TCustomReport> report = std::move(owned_);
  report_ = nullptr;
  active_ = false;
  return report;
}

// Drops the first letter of the base and counts per stem, ignoring case: "TRgLabel" gives
// "RgLabel1", then "RgLabel2". The counts belong to the builder; names already in the report are
// not looked at.
QString TRgBuilder::NewName(const QString& base) {
  const QString stem = base.mid(1);
  const int count = ++baseNames_[stem.toUpper()];
  return stem + QString::number(count);
}

namespace {
// The class name of a control as the program spells it ("TRgLabel"), from
// its type's mangled name (its length, then the name).
QString ClassNameOf(const reports::TRgPrintable& control) {
  // For "N7vandrel7reports8TRgLabelE" the last "TRg" follows the digit 8, and 8 characters from
  // there are "TRgLabel". A name with no such match, or with no length before it, gives
  // "TRgControl".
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
  // All existing names are gathered before the first one is given out, so a new name cannot clash
  // with a control further on. They are kept in upper case, which makes "rglabel1" and "RgLabel1"
  // the same name.
  QSet<QString> used;
  for (const auto& band : report_->Components()) {
    used.insert(band->Name.toUpper());
    for (const auto& control : band->Printables()) used.insert(control->Name.toUpper());
  }
  // Counts up from 1 to the first free number and takes it at once: with RgLabel1 in use the next
  // two labels become RgLabel2 and RgLabel3.
  const auto unique = [&used](const QString& base) {
    for (int n = 1;; ++n) {
      const QString name = base + QString::number(n);
      if (!used.contains(name.toUpper())) {
        used.insert(name.toUpper());
        return name;
      }
    }
  };
  // Only empty names are filled, so names set by a caller survive, and running this again changes
  // nothing.
  for (const auto& band : report_->Components()) {
    if (band->Name.isEmpty()) band->Name = unique(QStringLiteral("RgBand"));
    for (const auto& control : band->Printables())
      if (control->Name.isEmpty()) control->Name = unique(ClassNameOf(*control).mid(1));
  }
}

void TRgBuilder::BuildFramework() {
  // A report that is already there is not built twice.
  if (report_) return;
  if (given_) {
    // The caller's report: nothing is added to its framework.
    report_ = given_;
    return;
  }
  // owned_ holds the report and report_ is the working pointer, the same one that is used for a
  // caller's report.
  owned_ = std::make_unique<reports::TReport>();
  report_ = owned_.get();
  TCustomReport& r = *report_;
  // The lengths computed below are in 0.1 mm and go to the size setters unconverted, so the units
  // are set before the first of them.
  r.SetUnits(reports::TRgUnit::Native);
  r.Page.SetOrientation(orientation_);
  r.Font = ReportFont;
  r.ReportTitle = title_;
  if (!title_.isEmpty()) {
    TRgBand* titleBand = static_cast<TRgBand*>(r.Bands.GetBand(1));
    // A report without a title band gives null here; the band is switched on and then looked up
    // again.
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
    // Measured after SetFont, as the size depends on the 14 point bold face.
    const double height = TextHeight01mm(r, label->GetFont());
    label->Size.SetWidth(TextWidth01mm(r, label->GetFont(), title_));
    label->Size.SetHeight(height);
    // The band only grows. Without screen fonts the 14 point text is about 59.3 high, and a lower
    // band becomes 89, which leaves half a line of space.
    if (titleBand->Size.StoredLength() < height) titleBand->Size.SetHeight(std::round(height * 1.5));
  }
  // Remembered before the band is switched on: a footer that was there before keeps its height, a
  // new one is fitted to the text below.
  const bool hadFooter = r.Bands.HasPageFooter();
  if (!hadFooter) r.Bands.SetHasPageFooter(true);
  reports::TRgCustomBand* footer = r.Bands.GetBand(6);
  auto* page = footer->AddPrintable<reports::TRgExpr>();
  page->SetAlignment(reports::TRgAlignment::taRightJustify);
  page->SetAlignToBand(true);
  page->SetExpression(QStringLiteral("'Page ' + PageNumber"));
  const double height = TextHeight01mm(r, page->GetFont());
  page->Size.SetHeight(height);
  // The page number is not known while building, so the width is reserved for four digits.
  page->Size.SetWidth(TextWidth01mm(r, page->GetFont(), QStringLiteral("Page 9999")));
  if (!hadFooter) footer->Size.SetHeight(std::round(height * 1.5));
}

// Replaces the list with the dataset's current fields. Without a dataset the list ends up empty,
// which BuildList takes as all fields.
void TRgListBuilder::AddAllFields() {
  fieldNames_.clear();
  if (!SourceDataSet) return;
  for (int i = 0; i < SourceDataSet->FieldCount(); ++i)
    fieldNames_ << QString::fromStdString(SourceDataSet->Field(i).name);
}

void TRgListBuilder::SetActive(bool active) {
  if (active == BuildActive()) return;
  // Activation without a dataset leaves the builder inactive; callers see that through
  // BuildActive.
  if (!active || !SourceDataSet) {
    TRgBuilder::SetActive(false);
    return;
  }
  // The base goes first: it provides the report, and it sets the active state without which
  // SetOrientation in BuildList would not reach the page.
  TRgBuilder::SetActive(true);
  BuildList();
}

void TRgListBuilder::BuildList() {
  TCustomReport* report = BuiltReport();
  if (!report) return;
  // Both states are read before the bands are switched on, since only bands added here get a new
  // height at the end.
  const bool hadDetail = report->Bands.HasDetail();
  const bool hadHeader = report->Bands.HasColumnHeader();
  if (!hadDetail) report->Bands.SetHasDetail(true);
  if (!hadHeader) report->Bands.SetHasColumnHeader(true);
  reports::TRgCustomBand* detail = report->Bands.GetBand(4);
  reports::TRgCustomBand* header = report->Bands.GetBand(3);
  // A starting value in case no column is placed: a new band of 90 gives 60, and 60 * 1.5 below
  // makes 90 again. The first column replaces it with the height of its heading.
  double h = std::round(detail->Size.StoredLength() / 1.5);
  // The dataset is attached only if the report is a TReport; another kind of report still gets its
  // columns.
  if (auto* list = dynamic_cast<reports::TReport*>(report)) list->SetDataSet(SourceDataSet);
  if (SourceDataSet) {
    std::vector<int> fields;
    // The columns follow the order of the given names, or the dataset's own order when none are
    // given. All names are resolved first, so an unknown one throws before any column is placed.
    if (fieldNames_.isEmpty()) {
      for (int i = 0; i < SourceDataSet->FieldCount(); ++i) fields.push_back(i);
    } else {
      for (const QString& name : fieldNames_) {
        const int index = SourceDataSet->FieldIndex(name.toStdString());
        if (index < 0) throw reports::ERgReportError(QStringLiteral("Field '%1' not found").arg(name));
        fields.push_back(index);
      }
    }
    // The name goes as it is between brackets into the column's expression; a field with one of
    // these characters in its name, such as "Order Date", gets no column.
    static const QString kRefused = QStringLiteral(" /\\&%-");
    for (int index : fields) {
      const FieldDef& field = SourceDataSet->Field(index);
      const QString name = QString::fromStdString(field.name);
      if (field.type == FieldType::Blob || field.type == FieldType::Memo) continue;
      if (std::any_of(kRefused.begin(), kRefused.end(), [&](QChar c) { return name.contains(c); })) continue;
      // Derived from the headings already placed, so a skipped field leaves no gap, and in a
      // header that had controls the columns start to the right of them.
      const double left = RightEdge(*header);
      // An integer field shows 11 characters; without screen fonts its column is 11 * 20 = 220
      // wide, or 22 mm.
      const double width = TextWidth01mm(*report, reports::TRgExportFont{report->Font.Name, report->Font.size},
                                         QString(DisplayWidth(field), u'X'));
      if (left + width > BodyWidth(*report)) {
        // Once across the page; a column that does not fit even then is left out.
        if (PageOrientation() == reports::TRgOrientation::poPortrait)
          SetOrientation(reports::TRgOrientation::poLandscape);
        // Measured again against the turned page. The loop goes on after a column that is too
        // wide, because a narrower one further on may still fit at the same left edge.
        if (left + width > BodyWidth(*report)) continue;
      }
      // The heading and the field below it get the same left edge, width and height, which keeps
      // them in line across the two bands.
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
  // Comes last, when all new controls exist, so that those without a name are numbered together.
  RenameObjects();
}

namespace {
// The order matters: SetActive builds at once, so the dataset, title and fields have to be in
// place before it. An empty field list leaves the builder's own list alone.
void CreateList(TRgListBuilder& builder, Dataset* dataset, const QString& title, const QStringList& fieldNames) {
  builder.SourceDataSet = dataset;
  builder.SetTitle(title);
  if (!fieldNames.isEmpty()) builder.SetFields(fieldNames);
  builder.SetActive(true);
}
}  // namespace

// With a report passed in, the list is added to that one; otherwise a new report is stored in the
// pointer. Without a dataset the builder stays inactive and the pointer stays null.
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
  // Has to come before CreateList, which activates the builder; from then on another report is
  // ignored.
  builder.SetBuiltReport(&report);
  CreateList(builder, dataset, title, fieldNames);
  // The report was the caller's all along: the builder lets go of it.
  builder.FetchReport().release();
}

// --- report files ------------------------------------------------------------------

namespace {

// What a loaded report file holds: the report and the tables it names.
struct LoadedForm {
  // Members are destroyed from the last to the first: the report, which points at the tables, then
  // the tables, which were opened on the session, then the session. Reordering them would leave
  // pointers to objects already gone.
  std::unique_ptr<TableSession> session;
  std::vector<std::unique_ptr<Table>> tables;
  std::unique_ptr<reports::TReport> report;
};

// Owns every loaded report, keyed by its address. An entry that is not freed lives until the
// program ends.
std::map<reports::TReport*, std::unique_ptr<LoadedForm>>& LoadedForms() {
  static std::map<reports::TReport*, std::unique_ptr<LoadedForm>> forms;
  return forms;
}

// Thrown anywhere in the loader; the text reaches the caller through the error argument of
// RgLoadReportFromBytes.
struct BadReportFile : std::runtime_error {
  explicit BadReportFile(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// The properties of one component, each taken once; any left over is unknown.
class Properties {
 public:
  // A component may leave out its properties, which counts as an empty set; a value that is not an
  // object is refused.
  Properties(const QJsonObject& component, const QString& className) : className_(className) {
    const QJsonValue value = component.value(QStringLiteral("properties"));
    if (!value.isUndefined() && !value.isObject()) throw BadReportFile(className + QStringLiteral(": properties"));
    values_ = value.toObject();
  }
  QString Text(const char* name, const QString& fallback = QString()) {
    const QJsonValue v = Take(name);
    if (v.isUndefined()) return fallback;
    if (!v.isString()) throw BadReportFile(QStringLiteral("%1.%2 is not a text").arg(className_, name));
    return v.toString();
  }
  // No value means that the file is silent and the component keeps its default. Negative numbers
  // pass here; the callers raise widths and heights to 0 where needed.
  std::optional<double> Number(const char* name) {
    const QJsonValue v = Take(name);
    if (v.isUndefined()) return std::nullopt;
    // Positions and sizes in 0.1 mm, within a sheet of 10 m.
    if (!v.isDouble() || !std::isfinite(v.toDouble()) || std::abs(v.toDouble()) > 100000)
      throw BadReportFile(QStringLiteral("%1.%2 is not a length").arg(className_, name));
    return v.toDouble();
  }
  std::optional<bool> Flag(const char* name) {
    const QJsonValue v = Take(name);
    if (v.isUndefined()) return std::nullopt;
    if (!v.isBool()) throw BadReportFile(QStringLiteral("%1.%2 is not true or false").arg(className_, name));
    return v.toBool();
  }
  // Call it after the last property has been read: whatever has not been taken by then is reported
  // as unknown, so a misspelt name fails the load instead of being ignored.
  void Done() const {
    if (!values_.isEmpty())
      throw BadReportFile(QStringLiteral("%1 has no property %2").arg(className_, values_.keys().front()));
  }

 private:
  // Reading removes the entry, so a second read of the same name finds it undefined.
  QJsonValue Take(const char* name) {
    const QString key = QString::fromLatin1(name);
    const QJsonValue v = values_.value(key);
    values_.remove(key);
    return v;
  }
  QString className_;
  QJsonObject values_;
};

// The word has to match exactly, case included. An unlisted one throws, with the property's name
// and the word in the message.
template <typename T>
T Choice(const QString& text, const std::vector<std::pair<const char*, T>>& choices, const QString& what) {
  for (const auto& [name, value] : choices)
    if (text == QLatin1String(name)) return value;
  throw BadReportFile(QStringLiteral("%1 cannot be \"%2\"").arg(what, text));
}

// Left and Top may be negative, while a width of -50 becomes 0. A missing length leaves the
// control as it was created.
void PlaceControl(reports::TRgPrintable& control, Properties& p) {
  control.Name = p.Text("Name");
  if (auto v = p.Number("Left")) control.Size.SetLeft(*v);
  if (auto v = p.Number("Top")) control.Size.SetTop(*v);
  if (auto v = p.Number("Width")) control.Size.SetWidth(std::max(0.0, *v));
  if (auto v = p.Number("Height")) control.Size.SetHeight(std::max(0.0, *v));
}

void TextProperties(reports::TRgCustomLabel& label, Properties& p) {
  if (auto v = p.Flag("AutoSize")) label.AutoSize = *v;
  // A missing alignment is read as left, so this property is set in every case, unlike AutoSize.
  const QString align = p.Text("Alignment", QStringLiteral("taLeftJustify"));
  label.SetAlignment(Choice<reports::TRgAlignment>(align,
                                                   {{"taLeftJustify", reports::TRgAlignment::taLeftJustify},
                                                    {"taRightJustify", reports::TRgAlignment::taRightJustify},
                                                    {"taCenter", reports::TRgAlignment::taCenter}},
                                                   QStringLiteral("Alignment")));
}

QJsonArray Children(const QJsonObject& component) {
  const QJsonValue value = component.value(QStringLiteral("components"));
  if (value.isUndefined()) return {};
  if (!value.isArray()) throw BadReportFile(QStringLiteral("components is not a list"));
  return value.toArray();
}

// Adds the control to the band first and then reads its properties. When one of them throws, the
// half-filled control goes with the whole report, which the caller's form owns.
void LoadControl(reports::TRgCustomBand& band, const QJsonValue& value) {
  if (!value.isObject()) throw BadReportFile(QStringLiteral("a component is not an object"));
  const QJsonObject object = value.toObject();
  const QString cls = object.value(QStringLiteral("class")).toString();
  Properties p(object, cls);
  if (cls == QStringLiteral("TRgLabel")) {
    auto* label = band.AddPrintable<reports::TRgLabel>();
    PlaceControl(*label, p);
    TextProperties(*label, p);
    label->SetCaption(p.Text("Caption"));
  } else if (cls == QStringLiteral("TRgExpr")) {
    auto* expr = band.AddPrintable<reports::TRgExpr>();
    PlaceControl(*expr, p);
    TextProperties(*expr, p);
    expr->SetExpression(p.Text("Expression"));
    expr->SetMask(p.Text("Mask"));
  } else if (cls == QStringLiteral("TRgShape")) {
    auto* shape = band.AddPrintable<reports::TRgShape>();
    PlaceControl(*shape, p);
  } else {
    throw BadReportFile(QStringLiteral("unknown class \"%1\"").arg(cls));
  }
  // Runs after the reads of the chosen class, so a property of another class is refused too: a
  // Mask on a TRgLabel fails here.
  p.Done();
  if (!Children(object).isEmpty()) throw BadReportFile(cls + QStringLiteral(" holds no components"));
}

const std::vector<std::pair<const char*, reports::TRgBandType>> kBandTypes = {
    {"rbTitle", reports::rbTitle},     {"rbPageHeader", reports::rbPageHeader},
    {"rbDetail", reports::rbDetail},   {"rbPageFooter", reports::rbPageFooter},
    {"rbSummary", reports::rbSummary}, {"rbColumnHeader", reports::rbColumnHeader},
    {"rbOverlay", reports::rbOverlay},
};

// Builds the report in two passes: the first creates all components and notes their references by
// name, the second resolves them. Any error throws, and the form then releases what was built so
// far.
std::unique_ptr<LoadedForm> LoadForm(const QByteArray& bytes) {
  QJsonParseError parseError{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
  if (parseError.error != QJsonParseError::NoError || !document.isObject())
    throw BadReportFile(QStringLiteral("not a report layout: ") + parseError.errorString());
  const QJsonObject root = document.object();
  if (root.value(QStringLiteral("class")).toString() != QStringLiteral("TReport"))
    throw BadReportFile(QStringLiteral("the first component is not a report"));
  // From here on the form owns the report, the session and the tables; the maps and links below
  // hold plain pointers into it.
  auto form = std::make_unique<LoadedForm>();
  form->report = std::make_unique<reports::TReport>();
  reports::TReport& report = *form->report;
  report.SetUnits(reports::TRgUnit::Native);
  Properties p(root, QStringLiteral("TReport"));
  report.Name = p.Text("Name");
  report.ReportTitle = p.Text("ReportTitle");
  report.Page.SetOrientation(Choice<reports::TRgOrientation>(
      p.Text("Orientation", QStringLiteral("poPortrait")),
      {{"poPortrait", reports::TRgOrientation::poPortrait}, {"poLandscape", reports::TRgOrientation::poLandscape}},
      QStringLiteral("Orientation")));
  // Just the name is kept for now, as the table is created further down.
  const QString dataSet = p.Text("DataSet");
  p.Done();
  // Links name components that may come later in the file: they are made
  // once every component exists.
  std::vector<std::function<void()>> links;
  // Null stands for a name that more than one band carries.
  std::map<QString, reports::TRgCustomBand*> bands;
  std::map<QString, Dataset*> tables;
  // Tells three cases apart: a name that is empty or missing, a name used twice, and a single
  // match. Only the last gives a band.
  auto bandNamed = [&bands](const QString& name, const QString& what) {
    auto it = bands.find(name);
    if (name.isEmpty() || it == bands.end())
      throw BadReportFile(QStringLiteral("%1: no band named \"%2\"").arg(what, name));
    if (!it->second) throw BadReportFile(QStringLiteral("%1: two bands are named \"%2\"").arg(what, name));
    return it->second;
  };
  // A group's or a sub-detail's master: the report (no name or its own) or a
  // sub-detail of the file.
  auto masterNamed = [&](const QString& name, const QString& what) -> reports::TRgComponent* {
    if (name.isEmpty() || name == report.Name) return &report;
    auto* band = dynamic_cast<reports::TRgControllerBand*>(bandNamed(name, what));
    if (!band) throw BadReportFile(QStringLiteral("%1: \"%2\" is no sub-detail").arg(what, name));
    return band;
  };
  for (const QJsonValue& value : Children(root)) {
    if (!value.isObject()) throw BadReportFile(QStringLiteral("a component is not an object"));
    const QJsonObject object = value.toObject();
    const QString cls = object.value(QStringLiteral("class")).toString();
    Properties c(object, cls);
    reports::TRgCustomBand* band = nullptr;
    if (cls == QStringLiteral("TRgBand")) {
      band = report.Add<reports::TRgBand>(
          Choice(c.Text("BandType", QStringLiteral("rbDetail")), kBandTypes, QStringLiteral("BandType")));
    } else if (cls == QStringLiteral("TRgChildBand")) {
      // The link below copies the child pointer and the parent's name but refers to bandNamed,
      // which sees the band map as it has grown by the time the links run. That holds because they
      // run before this function returns.
      auto* child = report.Add<reports::TRgChildBand>();
      band = child;
      child->PrintOrder =
          Choice<reports::TCBPrintOrder>(c.Text("PrintOrder", QStringLiteral("cboAfterParent")),
                                         {{"cboAfterParent", reports::TCBPrintOrder::cboAfterParent},
                                          {"cboBeforeParent", reports::TCBPrintOrder::cboBeforeParent},
                                          {"cboBeforeAndAfter", reports::TCBPrintOrder::cboBeforeAndAfter}},
                                         QStringLiteral("PrintOrder"));
      const QString parent = c.Text("ParentBand");
      if (!parent.isEmpty())
        links.push_back([=, &bandNamed] {
          if (!child->SetParentBand(bandNamed(parent, QStringLiteral("TRgChildBand.ParentBand"))))
            throw BadReportFile(QStringLiteral("TRgChildBand.ParentBand: \"%1\" leads back to the child").arg(parent));
        });
    } else if (cls == QStringLiteral("TRgGroup")) {
      auto* group = report.Add<reports::TRgGroup>();
      band = group;
      group->Expression = c.Text("Expression");
      if (auto v = c.Flag("ReprintOnNewPage")) group->ReprintOnNewPage = *v;
      const QString footer = c.Text("FooterBand");
      const QString master = c.Text("Master");
      // The master is resolved even when the file names none, which makes the report the master. A
      // missing footer is skipped.
      links.push_back([=, &bandNamed, &masterNamed] {
        if (!footer.isEmpty()) group->SetFooterBand(bandNamed(footer, QStringLiteral("TRgGroup.FooterBand")));
        group->SetMaster(masterNamed(master, QStringLiteral("TRgGroup.Master")));
      });
    } else if (cls == QStringLiteral("TRgSubDetail")) {
      auto* sub = report.Add<reports::TRgSubDetail>();
      band = sub;
      if (auto v = c.Flag("PrintBefore")) sub->SetPrintBefore(*v);
      if (auto v = c.Flag("PrintIfEmpty")) sub->SetPrintIfEmpty(*v);
      const QString header = c.Text("HeaderBand");
      const QString footer = c.Text("FooterBand");
      const QString master = c.Text("Master");
      const QString table = c.Text("DataSet");
      links.push_back([=, &bandNamed, &masterNamed, &tables] {
        if (!header.isEmpty()) sub->SetHeaderBand(bandNamed(header, QStringLiteral("TRgSubDetail.HeaderBand")));
        if (!footer.isEmpty()) sub->SetFooterBand(bandNamed(footer, QStringLiteral("TRgSubDetail.FooterBand")));
        if (!sub->SetMaster(masterNamed(master, QStringLiteral("TRgSubDetail.Master"))))
          throw BadReportFile(QStringLiteral("TRgSubDetail.Master: \"%1\" leads back to the sub-detail").arg(master));
        // Looked up when the links run, so a sub-detail may stand before its table in the file.
        if (!table.isEmpty()) {
          auto it = tables.find(table);
          if (it == tables.end()) throw BadReportFile(QStringLiteral("no table named \"%1\"").arg(table));
          sub->SetDataSet(it->second);
        }
      });
    } else if (cls == QStringLiteral("TTable")) {
      // The session is made with the first table and shared by the others; a layout without tables
      // has none.
      if (!form->session) form->session = std::make_unique<TableSession>("Report file");
      auto table = std::make_unique<Table>(*form->session);
      table->SetDatabaseName(std::filesystem::path(c.Text("DatabaseName").toStdString()));
      table->SetTableName(c.Text("TableName").toStdString());
      const QString name = c.Text("Name");
      const QString index = c.Text("IndexName");
      // Checked before the table is opened, so an unknown property stops the load before any data
      // file is in use.
      c.Done();
      if (!index.isEmpty()) table->SetIndexName(index.toStdString());
      table->Open();
      // A table without a name is opened and kept, but no DataSet property can refer to it.
      if (!name.isEmpty()) {
        report.RegisterDataSet(name, table.get());
        tables[name] = table.get();
      }
      if (name == dataSet && !name.isEmpty()) report.SetDataSet(table.get());
      form->tables.push_back(std::move(table));
    } else {
      // A query among them: the table layer has no SQL component.
      throw BadReportFile(QStringLiteral("unknown class \"%1\"").arg(cls));
    }
    // Stays null for a table, which has no height, no controls and no place among the bands.
    if (band) {
      // C++17 evaluates the right side of the assignment first, so the count is taken before
      // operator[] adds the entry. The first band of a name finds 0 and stores itself; a second
      // finds 1 and stores null, and so does a third.
      band->Name = c.Text("Name");
      // A name two bands share is ambiguous: only a link to it fails.
      if (!band->Name.isEmpty()) bands[band->Name] = bands.count(band->Name) != 0 ? nullptr : band;
      if (auto v = c.Number("Height")) band->Size.SetHeight(std::max(0.0, *v));
      c.Done();
      for (const QJsonValue& control : Children(object)) LoadControl(*band, control);
    }
  }
  // Links run in file order, now that every band and table exists.
  for (const auto& link : links) link();
  // A report may do without a dataset, but a name that matched no table fails the load.
  if (!dataSet.isEmpty() && !report.GetDataSet())
    throw BadReportFile(QStringLiteral("no table named \"%1\"").arg(dataSet));
  return form;
}

}  // namespace

// The returned pointer is owned by the map of loaded forms: release it with RgFreeReport, not with
// delete. On failure the result is null and the message goes to error, if one is given; on success
// error is not touched.
reports::TReport* RgLoadReportFromBytes(const QByteArray& bytes, QString* error) {
  try {
    std::unique_ptr<LoadedForm> form = LoadForm(bytes);
    // Taken before the move, as the form is empty afterwards.
    reports::TReport* report = form->report.get();
    LoadedForms()[report] = std::move(form);
    return report;
  } catch (const std::exception& e) {
    // What was built goes with the form.
    if (error) *error = QString::fromStdString(e.what());
    return nullptr;
  }
}

// A file that cannot be opened, is over 16 MB or holds a bad layout ends in the same message box
// and a null result; the detailed error text is not shown.
reports::TReport* RgLoadReport(const QString& fileName) {
  QFile file(fileName);
  QString error;
  reports::TReport* report = nullptr;
  // A report file is small; a larger one is not one.
  if (file.open(QIODevice::ReadOnly) && file.size() <= 16 * 1024 * 1024)
    report = RgLoadReportFromBytes(file.readAll(), &error);
  if (!report)
    Dialogs().ShowMessageBox(QStringLiteral("Error loading report"), MSGBOX_ICON_STOP, MSGBOX_BUTTONS_OK, kModalOk,
                             QString());
  return report;
}

void RgFreeReport(reports::TReport* report) {
  if (!report) return;
  // Destroys the report and closes down its tables and session with it. A pointer that is not in
  // the map is ignored.
  LoadedForms().erase(report);
}

// --- the print job and the page-file handler -------------------------------------------

void TRgPrintJob::Run(bool preview) {
  // Declared before the printer that refers to it, so the printer is destroyed first.
  auto report = std::make_unique<reports::TReport>();
  auto printer = std::make_unique<reports::TRgPrinter>(report.get());
  if (preview) {
    // For a preview the pages are recorded in full before the window opens; CreateOutput draws the
    // same way for both destinations.
    printer->SetDestination(reports::TRgPrinterDestination::rgdMetafile);
    printer->BeginDoc();
    CreateOutput(*printer);
    printer->EndDoc();
    // The window's own loop is the wait until it closes.
    printer->PreviewModal();
    // The window is deleted here, while its printer and report still exist.
    if (QWidget* form = printer->PreviewForm()) delete form;
  } else {
    printer->SetDestination(reports::TRgPrinterDestination::rgdPrinter);
    // Without an installed printer the job ends quietly and CreateOutput is not called.
    if (!printer->PrintersInstalled()) return;
    printer->BeginDoc();
    CreateOutput(*printer);
    printer->EndDoc();
  }
}

void TRgPrintJob::Preview() { Run(true); }
void TRgPrintJob::Print() { Run(false); }

// The printer needs a report to work for; this empty one stands in, as the pages come from a file.
TRgPHandler::TRgPHandler() : carrier_(std::make_unique<reports::TReport>()) {}

TRgPHandler::~TRgPHandler() {
  // The preview window goes first, while the printer it shows is still there.
  if (printer_)
    if (QWidget* form = printer_->PreviewForm()) delete form;
}

void TRgPHandler::SetFilename(const QString& name) {
  // The same name again does not reload the file. A new name closes the old preview and drops the
  // old pages before loading.
  if (name == fileName_) return;
  fileName_ = name;
  if (printer_)
    if (QWidget* form = printer_->PreviewForm()) delete form;
  printer_.reset();
  auto printer = std::make_unique<reports::TRgPrinter>(carrier_.get());
  // The pages are loaded into a local printer; printer_ stays null until that is done, and Preview
  // and Print do nothing meanwhile.
  printer->Load(name);
  printer_ = std::move(printer);
}

void TRgPHandler::Preview() {
  if (!printer_) return;
  // The carrier report knows nothing of the loaded pages, so their orientation is copied to it
  // before they are shown; Print does the same.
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
  // The choice is read back from the system printer the dialog worked on, and passed to the loaded
  // pages if there are any.
  if (dialog.Execute() && printer_) printer_->SetPrinterIndex(system->PrinterIndex());
}

void PopulateFontSizeCombo(QComboBox& combo) {
  static const int sizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
  // Cleared first, so filling the same box again does not double the entries.
  combo.clear();
  for (int size : sizes) combo.addItem(QString::number(size));
}

namespace {
// A static inside a function is built at first use, so a source can be registered even during
// start-up, whatever the order of initialisation.
ProgramDataSetSource& ProgramDataSets() {
  static ProgramDataSetSource source;
  return source;
}
}  // namespace

// Replaces the earlier source; an empty function takes it away.
void RegisterProgramDataSets(ProgramDataSetSource source) { ProgramDataSets() = std::move(source); }

// The report's own datasets come first, then the program's. A null report gives the program's
// alone, or an empty list if they are not wanted or no source is registered. Equal entries are not
// merged.
reports::TRgDataSetList AllDataSets(const reports::TCustomReport* report, bool includeProgramDataSets) {
  reports::TRgDataSetList list;
  if (report) list = report->RegisteredDataSets();
  if (!includeProgramDataSets || !ProgramDataSets()) return list;
  // The first pair of parentheses fetches the stored source, the second calls it, so the datasets
  // are those of this moment.
  for (reports::TRgDataSetRef& ref : ProgramDataSets()()) list.push_back(std::move(ref));
  return list;
}

}  // namespace vandrel::reportviewers
