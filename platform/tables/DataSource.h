#pragma once

// The data source: the one link between a dataset and the controls that show
// it, fanning the dataset's changes out to them.

#include <string>
#include <vector>

#include "platform/tables/Dataset.h"

namespace vandrel {

class DataSource;

// A control's end of a data source (a field link, a grid): told of the
// dataset's changes while the source is enabled.
class DataSourceLink {
 public:
  virtual ~DataSourceLink() = default;
  // Rows were added, removed or re-read, the dataset was opened or closed,
  // the source got another dataset or was enabled again.
  virtual void DataSetChanged() {}
  // The current row moved or its values changed.
  virtual void RecordChanged() {}
  // The row being edited is about to be posted: write pending changes.
  virtual void UpdateRecord() {}
  // The source is being destroyed; the link must forget it.
  virtual void DataSourceDestroyed(DataSource&) {}
};

// One dataset and the links that follow it. While Enabled is false the links
// hear nothing; enabling tells each once that everything may have changed.
// The dataset must outlive the source (a data module declares its sources
// after its tables); a link that goes unlists itself.
class DataSource : private DatasetObserver {
 public:
  explicit DataSource(Dataset* dataset = nullptr, std::string name = {});
  ~DataSource() override;
  DataSource(const DataSource&) = delete;
  DataSource& operator=(const DataSource&) = delete;

  const std::string& Name() const { return name_; }
  Dataset* DataSet() const { return dataset_; }
  void SetDataSet(Dataset* dataset);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Whether a link may put the dataset into edit mode on its own.
  bool AutoEdit = true;

  void AddLink(DataSourceLink* link);
  void RemoveLink(DataSourceLink* link);
  int LinkCount() const { return static_cast<int>(links_.size()); }

 private:
  void DatasetChanged() override;
  void CurrentRowChanged() override;
  void UpdateRecord() override;
  template <class F>
  void ForEachLink(F f);

  std::string name_;
  Dataset* dataset_ = nullptr;
  bool enabled_ = true;
  std::vector<DataSourceLink*> links_;
};

}  // namespace vandrel
