#pragma once

// The evaluator's environment: embedded functions, libraries and the function library.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "reports/RgExpr.h"

namespace vandrel::reports {

// A named sub-expression of an environment, with its own evaluator.
class TRgEvEmbeddedFunction : public TRgEvElement {
 public:
  explicit TRgEvEmbeddedFunction(QString expression);
  // The entry's value; "Recursive calls not allowed" while it is already
  // being evaluated, so an entry that names itself cannot recurse.
  TRgEvResult Value(TRgFiFo& list) override;
  TRgEvResult Value();
  void Reset() override;
  const QString& Expression() const { return expression_; }
  // The element at `index` of the compiled list; nothing when not prepared.
  TRgEvElement* Peek(int index) const;

  TRgEvaluator Evaluator;
  bool Evaluating = false;

 private:
  QString expression_;
};

// Refers to an environment entry from a compiled expression, without owning
// it: an entry deleted while the expression stays compiled answers "Unknown
// function" instead of being read after it is gone.
class TRgEvElementWrapper : public TRgEvElement {
 public:
  TRgEvElementWrapper(std::weak_ptr<TRgEvEmbeddedFunction> target, QString name)
      : Target(std::move(target)), Name(std::move(name)) {}
  TRgEvResult Value(TRgFiFo& list) override;
  std::weak_ptr<TRgEvEmbeddedFunction> Target;
  QString Name;
};

// Named sub-expressions (names compare without regard to case, in insertion
// order): the global environment and one per report for its running values.
class TRgEvEnvironment {
 public:
  TRgEvEnvironment() = default;
  TRgEvEnvironment(const TRgEvEnvironment&) = delete;
  TRgEvEnvironment& operator=(const TRgEvEnvironment&) = delete;
  ~TRgEvEnvironment();

  // Adds an entry unless the name exists (then the old expression stays).
  void AddFunction(const QString& name, const QString& expression);
  void DeleteFunction(const QString& name);
  // Names the entry anew (upper-cased); the caller checks the name is free.
  void RenameFunction(int index, const QString& name);
  // Gives the entry a new function object for the expression.
  void SetFunctionExpression(int index, const QString& expression);
  // A new wrapper for the entry, or an "Unknown function : %s" error element.
  std::unique_ptr<TRgEvElement> Element(const QString& name);
  // The entry's value; an error without a message when there is no entry.
  TRgEvResult Value(const QString& name);

  // The first compiled element of an entry (the one holding its value when
  // its expression is a single literal); nothing when unknown or unprepared.
  TRgEvElement* GetConstant(const QString& name);
  static void SetConstant(TRgEvElement* element, const TRgEvResult& value);
  void UpdateConstant(const QString& name, const TRgEvResult& value);
  static void SetStringConstant(TRgEvElement* element, const QString& text);
  static void SetIntegerConstant(TRgEvElement* element, std::int32_t value);
  static void SetFloatConstant(TRgEvElement* element, double value);
  static void SetBooleanConstant(TRgEvElement* element, bool value);

  void Prepare();
  void Unprepare();
  bool Prepared() const { return prepareDepth_ > 0; }
  void Update() {}
  void Clear();

  TRgDataSetList* GetDatasets();
  void SetDatasets(TRgDataSetList* list);

  int Count() const { return static_cast<int>(entries_.size()); }
  int IndexOf(const QString& name) const;
  QString Name(int index) const;
  TRgEvEmbeddedFunction* Function(int index) const;

  // Stored form: the names are the list, the expressions the "DATA" lines in
  // the same order. AddName adds a name whose expression comes with ReadData.
  void AddName(const QString& name);
  QStringList Data() const;
  void ReadData(const QStringList& expressions);

 private:
  struct Entry {
    QString name;
    std::shared_ptr<TRgEvEmbeddedFunction> function;
  };
  void PrepareEntry(Entry& entry);

  std::vector<Entry> entries_;
  int prepareDepth_ = 0;
  std::unique_ptr<TRgDataSetList> ownDatasets_;
  TRgDataSetList* datasets_ = nullptr;
};

// Makes a new element of one function class.
using TRgElementFactory = std::unique_ptr<TRgEvElement> (*)();

template <typename T>
std::unique_ptr<TRgEvElement> MakeRgElement() {
  return std::make_unique<T>();
}

struct TRgLibraryEntry {
  QString Description;
  QString ArgumentCodes;
  TRgElementFactory ElementClass = nullptr;
  QString Name;
  QString Vendor;
};

class TRgLibrary {
 public:
  // The first entry of a name wins; later ones with the same name are kept
  // but never found by name.
  void Add(TRgElementFactory elementClass, const QString& name, const QString& description, const QString& vendor,
           const QString& argumentCodes);
  int Count() const { return static_cast<int>(entries_.size()); }
  // Nothing when the index is not below the count.
  const TRgLibraryEntry* GetEntry(int index) const;
  const TRgLibraryEntry* Find(const QString& name) const;

 private:
  std::vector<TRgLibraryEntry> entries_;
};

class TRgFunctionLibrary : public TRgLibrary {
 public:
  // A new element of the named function, or an "Unknown function : %s" error.
  std::unique_ptr<TRgEvElement> GetFunction(const QString& name) const;
};

// The one function library, with the built-in functions registered.
TRgFunctionLibrary& RgFunctionLibrary();
void RegisterRgFunction(TRgElementFactory elementClass, const QString& name, const QString& description,
                        const QString& vendor, const QString& argumentCodes);

// The program-wide environment (AppStartTime, AppStartDate, AppName).
TRgEvEnvironment& RgGlobalEnvironment();
// The same, or nothing once it is being destroyed at program end.
TRgEvEnvironment* RgGlobalEnvironmentIfAlive();

}  // namespace vandrel::reports
