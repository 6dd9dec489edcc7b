/*
 * Keeps named expressions that other expressions can use by name, and the table of functions they
 * can call. An environment stores an entry as text, compiles it in Prepare, and hands out wrappers
 * that find the entry's function object and run its evaluator. Prepare and Unprepare count their
 * calls, so the compiled state lasts until the last user lets go. The function library and the
 * global environment are built on first use; the library holds factories, so a function looked up
 * there comes as a new element. An unknown name gives an error element or an error result, not an
 * exception.
 */
#include "reports/RgExprEnv.h"

#include <QCoreApplication>
#include <QDateTime>

#include "platform/os/FormatText.h"
#include "reports/Rg5const.h"
#include "reports/RgExprFunctions.h"

namespace vandrel::reports {

namespace {
// Set while an environment unprepares its entries: the entries' evaluators
// then release the global environment, which must stay prepared.
bool g_unprepareGuard = false;
// Null until RgGlobalEnvironment first runs, and again once the holder's destructor starts; the
// object belongs to that holder.
TRgEvEnvironment* g_globalEnvironment = nullptr;
}  // namespace

// ---------------------------------------------------------------- entries

TRgEvEmbeddedFunction::TRgEvEmbeddedFunction(QString expression) : expression_(std::move(expression)) {}

TRgEvResult TRgEvEmbeddedFunction::Value(TRgFiFo&) { return Value(); }

// The flag covers the whole evaluation. With A defined as B + 1 and B as A, asking for A reaches A
// again through B, and that inner call returns the error instead of recursing without end.
TRgEvResult TRgEvEmbeddedFunction::Value() {
  if (Evaluating) return TRgEvResult::Error(RgLoadStr(SrgExpRecursive));
  Evaluating = true;
  // Clears the flag on every way out, also when an exception other than RgEvaluatorException
  // passes through; a flag left set would make the entry answer as recursive from then on.
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{Evaluating};
  try {
    return Evaluator.Value();
  } catch (const RgEvaluatorException& e) {
    // An entry that is not compiled (its environment not prepared) answers
    // with the reason instead of breaking the report.
    return TRgEvResult::Error(e.Message());
  }
}

void TRgEvEmbeddedFunction::Reset() {
  if (Evaluator.Prepared()) Evaluator.Reset();
}

// The element stays owned by the evaluator's list, so the pointer must not be kept longer than
// that list.
TRgEvElement* TRgEvEmbeddedFunction::Peek(int index) const {
  const TRgFiFo* list = Evaluator.Elements();
  if (list == nullptr || index < 0 || index >= list->Count()) return nullptr;
  return list->Items[static_cast<std::size_t>(index)].get();
}

TRgEvResult TRgEvElementWrapper::Value(TRgFiFo&) {
  // The locked pointer keeps the function object alive until the evaluation returns, even if the
  // entry is deleted or replaced meanwhile.
  const std::shared_ptr<TRgEvEmbeddedFunction> target = Target.lock();
  if (!target) return TRgEvResult::Error(RgFmtLoadStr(SrgExpUnknownFunction, {Name}));
  return target->Value();
}

// ---------------------------------------------------------------- environment

TRgEvEnvironment::~TRgEvEnvironment() { Clear(); }

int TRgEvEnvironment::IndexOf(const QString& name) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}

QString TRgEvEnvironment::Name(int index) const {
  if (index < 0 || index >= Count()) return {};
  return entries_[static_cast<std::size_t>(index)].name;
}

TRgEvEmbeddedFunction* TRgEvEnvironment::Function(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return entries_[static_cast<std::size_t>(index)].function.get();
}

void TRgEvEnvironment::PrepareEntry(Entry& entry) {
  // A name added by AddName has no function until ReadData brings its expression. For the others,
  // datasets and environment are set first so that they are in place when the text is compiled.
  if (!entry.function) return;
  TRgEvaluator& evaluator = entry.function->Evaluator;
  evaluator.SetDatasets(GetDatasets());
  evaluator.Environment = this;
  evaluator.Prepare(entry.function->Expression());
}

void TRgEvEnvironment::AddFunction(const QString& name, const QString& expression) {
  const QString upper = name.toUpper();
  // The first definition stays: adding "Total" and later "TOTAL" keeps the first expression.
  if (IndexOf(upper) >= 0) return;
  entries_.push_back({upper, std::make_shared<TRgEvEmbeddedFunction>(expression)});
  // An environment already prepared compiles the newcomer at once, since a further Prepare would
  // only raise the count.
  if (Prepared()) PrepareEntry(entries_.back());
}

void TRgEvEnvironment::RenameFunction(int index, const QString& name) {
  if (index < 0 || index >= Count()) return;
  // Expressions compiled earlier hold the function object, not the name, so they go on working;
  // new lookups need the new name.
  entries_[static_cast<std::size_t>(index)].name = name.toUpper();
}

void TRgEvEnvironment::SetFunctionExpression(int index, const QString& expression) {
  if (index < 0 || index >= Count()) return;
  Entry& entry = entries_[static_cast<std::size_t>(index)];
  // Compiled expressions that named the old entry find it gone (their
  // wrappers hold it weakly), never freed memory.
  entry.function = std::make_shared<TRgEvEmbeddedFunction>(expression);
  if (Prepared()) PrepareEntry(entry);
}

void TRgEvEnvironment::DeleteFunction(const QString& name) {
  const int index = IndexOf(name);
  // Later entries move down by one, so indexes taken before this call no longer fit.
  if (index >= 0) entries_.erase(entries_.begin() + index);
}

std::unique_ptr<TRgEvElement> TRgEvEnvironment::Element(const QString& name) {
  const int index = IndexOf(name.toUpper());
  if (index < 0 || !entries_[static_cast<std::size_t>(index)].function)
    return std::make_unique<TRgEvElementError>(RgFmtLoadStr(SrgExpUnknownFunction, {name}));
  // The wrapper gets the name as the expression spelled it, for the error text should the entry be
  // gone later.
  return std::make_unique<TRgEvElementWrapper>(entries_[static_cast<std::size_t>(index)].function, name);
}

TRgEvResult TRgEvEnvironment::Value(const QString& name) {
  const int index = IndexOf(name);
  if (index < 0 || !entries_[static_cast<std::size_t>(index)].function) return TRgEvResult::Error();
  return entries_[static_cast<std::size_t>(index)].function->Value();
}

TRgEvElement* TRgEvEnvironment::GetConstant(const QString& name) {
  const int index = IndexOf(name);
  if (index < 0 || !entries_[static_cast<std::size_t>(index)].function) return nullptr;
  return entries_[static_cast<std::size_t>(index)].function->Peek(0);
}

void TRgEvEnvironment::SetConstant(TRgEvElement* element, const TRgEvResult& value) {
  // A null element fails both casts, so UpdateConstant with an unknown name changes nothing. A
  // constant takes the new value whole, its kind included, while a text literal accepts text only.
  if (auto* constant = dynamic_cast<TRgEvElementConstant*>(element)) {
    constant->ConstValue = value;
  } else if (auto* text = dynamic_cast<TRgEvElementString*>(element)) {
    if (value.Kind == resString) text->Text = value.StrValue;
  }
}

void TRgEvEnvironment::UpdateConstant(const QString& name, const TRgEvResult& value) {
  SetConstant(GetConstant(name), value);
}

void TRgEvEnvironment::SetStringConstant(TRgEvElement* element, const QString& text) {
  if (auto* string = dynamic_cast<TRgEvElementString*>(element)) string->Text = text;
}

void TRgEvEnvironment::SetIntegerConstant(TRgEvElement* element, std::int32_t value) {
  if (auto* constant = dynamic_cast<TRgEvElementConstant*>(element)) constant->ConstValue = TRgEvResult::Int(value);
}

void TRgEvEnvironment::SetFloatConstant(TRgEvElement* element, double value) {
  if (auto* constant = dynamic_cast<TRgEvElementConstant*>(element)) constant->ConstValue = TRgEvResult::Float(value);
}

void TRgEvEnvironment::SetBooleanConstant(TRgEvElement* element, bool value) {
  if (auto* constant = dynamic_cast<TRgEvElementConstant*>(element)) constant->ConstValue = TRgEvResult::Bool(value);
}

void TRgEvEnvironment::Prepare() {
  // After two Prepare calls and one Unprepare the depth is 1 and the entries stay compiled; the
  // second Unprepare releases them.
  if (++prepareDepth_ != 1) return;
  for (std::size_t i = 0; i < entries_.size(); ++i) PrepareEntry(entries_[i]);
}

void TRgEvEnvironment::Unprepare() {
  if (this == g_globalEnvironment && g_unprepareGuard) return;
  // Environments can unprepare inside one another, so the old value is put back at the end; simply
  // clearing the flag would end the outer call's protection too early.
  const bool saved = g_unprepareGuard;
  g_unprepareGuard = true;
  if (prepareDepth_ > 0 && --prepareDepth_ == 0) {
    for (Entry& entry : entries_)
      if (entry.function) entry.function->Evaluator.UnPrepare();
  }
  g_unprepareGuard = saved;
}

void TRgEvEnvironment::Clear() {
  while (!entries_.empty()) entries_.pop_back();
}

TRgDataSetList* TRgEvEnvironment::GetDatasets() {
  if (datasets_ == nullptr) {
    ownDatasets_ = std::make_unique<TRgDataSetList>();
    datasets_ = ownDatasets_.get();
  }
  return datasets_;
}

void TRgEvEnvironment::SetDatasets(TRgDataSetList* list) {
  // Another list, or null, drops the environment's own one, and after null the next GetDatasets
  // makes a fresh one. Passing the own list back keeps it.
  if (ownDatasets_ && ownDatasets_.get() != list) ownDatasets_.reset();
  datasets_ = list;
}

void TRgEvEnvironment::AddName(const QString& name) {
  const QString upper = name.toUpper();
  if (IndexOf(upper) < 0) entries_.push_back({upper, nullptr});
}

QStringList TRgEvEnvironment::Data() const {
  QStringList lines;
  // A name without a function gives an empty line, which keeps the lines in step with the names.
  for (const Entry& entry : entries_) lines << (entry.function ? entry.function->Expression() : QString());
  return lines;
}

void TRgEvEnvironment::ReadData(const QStringList& expressions) {
  // Lines and names pair up by position; surplus lines are ignored, and an entry that already has
  // an expression keeps it.
  for (qsizetype i = 0; i < expressions.size() && i < static_cast<qsizetype>(entries_.size()); ++i) {
    Entry& entry = entries_[static_cast<std::size_t>(i)];
    if (!entry.function) entry.function = std::make_shared<TRgEvEmbeddedFunction>(expressions[i]);
  }
}

// ---------------------------------------------------------------- library

void TRgLibrary::Add(TRgElementFactory elementClass, const QString& name, const QString& description,
                     const QString& vendor, const QString& argumentCodes) {
  // The values follow the member order of TRgLibraryEntry, not the parameter order. Four of them
  // are strings, so a mix-up would still compile.
  entries_.push_back({description, argumentCodes, elementClass, name, vendor});
}

const TRgLibraryEntry* TRgLibrary::GetEntry(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  // Points into the vector, so a later Add can make the pointer invalid; the same goes for Find.
  return &entries_[static_cast<std::size_t>(index)];
}

const TRgLibraryEntry* TRgLibrary::Find(const QString& name) const {
  for (const TRgLibraryEntry& entry : entries_)
    if (entry.Name.compare(name, Qt::CaseInsensitive) == 0) return &entry;
  return nullptr;
}

std::unique_ptr<TRgEvElement> TRgFunctionLibrary::GetFunction(const QString& name) const {
  const TRgLibraryEntry* entry = Find(name);
  if (entry == nullptr || entry->ElementClass == nullptr)
    return std::make_unique<TRgEvElementError>(RgFmtLoadStr(SrgExpUnknownFunction, {name}));
  return entry->ElementClass();
}

TRgFunctionLibrary& RgFunctionLibrary() {
  static TRgFunctionLibrary library = [] {
    // Filled as a local object because calling RgFunctionLibrary from here would enter the
    // static's initialisation a second time.
    TRgFunctionLibrary built;
    RegisterBuiltinRgFunctions(built);
    return built;
  }();
  return library;
}

void RegisterRgFunction(TRgElementFactory elementClass, const QString& name, const QString& description,
                        const QString& vendor, const QString& argumentCodes) {
  // The built-in functions are registered before this entry, so one added under a built-in name is
  // not found by name.
  RgFunctionLibrary().Add(elementClass, name, description, vendor, argumentCodes);
}

namespace {
QString Quoted(const QString& text) { return u'\'' + text + u'\''; }

struct GlobalEnvironmentHolder {
  TRgEvEnvironment environment;
  GlobalEnvironmentHolder() {
    // Fixed when the program starts: later reads give these very texts.
    const QDateTime now = QDateTime::currentDateTime();
    // One reading of the clock serves both the time and the date, so they belong together even
    // around midnight.
    environment.AddFunction(QStringLiteral("AppStartTime"), Quoted(LocaleLongTimeText(now.time())));
    environment.AddFunction(QStringLiteral("AppStartDate"), Quoted(LocaleShortDateText(now.date())));
    environment.AddFunction(QStringLiteral("AppName"), Quoted(QCoreApplication::applicationName()));
    g_globalEnvironment = &environment;
  }
  // Runs before the environment member is destroyed, so code called during that destruction
  // already sees null.
  ~GlobalEnvironmentHolder() { g_globalEnvironment = nullptr; }
};
}  // namespace

TRgEvEnvironment& RgGlobalEnvironment() {
  static GlobalEnvironmentHolder holder;
  return holder.environment;
}

// Does not create the environment, so it also gives null before the first RgGlobalEnvironment
// call.
TRgEvEnvironment* RgGlobalEnvironmentIfAlive() { return g_globalEnvironment; }

}  // namespace vandrel::reports
