/*
 * Relays one dataset's notifications to a list of links. The source registers itself as the
 * dataset's observer, and its three callbacks go through ForEachLink, which drops the call while
 * the source is disabled. Links and dataset are plain pointers it does not own.
 */
#include "platform/tables/DataSource.h"

#include <algorithm>

namespace vandrel {

DataSource::DataSource(Dataset* dataset, std::string name) : name_(std::move(name)) { SetDataSet(dataset); }

DataSource::~DataSource() {
  if (dataset_) dataset_->RemoveObserver(this);
  // links_ is emptied first, so a handler that calls RemoveLink does not disturb the loop.
  std::vector<DataSourceLink*> links;
  links.swap(links_);
  for (DataSourceLink* link : links) link->DataSourceDestroyed(*this);
}

void DataSource::SetDataSet(Dataset* dataset) {
  if (dataset == dataset_) return;
  if (dataset_) dataset_->RemoveObserver(this);
  dataset_ = dataset;
  if (dataset_) dataset_->AddObserver(this);
  DatasetChanged();
}

void DataSource::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Calls that came while disabled were dropped, so one full refresh makes up for them.
  if (enabled_) DatasetChanged();
}

void DataSource::AddLink(DataSourceLink* link) {
  if (link && std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void DataSource::RemoveLink(DataSourceLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

// A link's handler may unlist itself or another link: only links still
// listed are told.
template <class F>
void DataSource::ForEachLink(F f) {
  if (!enabled_) return;
  // A link added by a handler is not in this copy and waits for the next call.
  const std::vector<DataSourceLink*> links = links_;
  for (DataSourceLink* link : links)
    if (std::find(links_.begin(), links_.end(), link) != links_.end()) f(*link);
}

void DataSource::DatasetChanged() {
  ForEachLink([](DataSourceLink& link) { link.DataSetChanged(); });
}

void DataSource::UpdateRecord() {
  ForEachLink([](DataSourceLink& link) { link.UpdateRecord(); });
}

void DataSource::CurrentRowChanged() {
  ForEachLink([](DataSourceLink& link) { link.RecordChanged(); });
}

}  // namespace vandrel
