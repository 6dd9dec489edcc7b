/*
 * Keeps two maps, table writes already told and reads skipped, both stamped from one counter so
 * that the latest of each can be found. A failed write goes to the box only when it names a file
 * not yet told, and leaves its map once the table engine no longer lists it as refused. The
 * callbacks run after the maps have changed, so a panel that calls PanelText from one gets the new
 * text.
 */
#include "console/RefusedWrites.h"

#include <vector>

#include "platform/tables/TableEngine.h"

namespace vandrel {

RefusedWrites::RefusedWrites(std::function<void(const QString&)> box, std::function<void()> panelChanged)
    : box_(std::move(box)), panelChanged_(std::move(panelChanged)) {}

bool RefusedWrites::TableWriteFailed(const std::string& text) {
  Recheck();
  const std::vector<RefusedTableWrite> named = RefusedTableWritesNamedIn(text);
  if (named.empty()) return false;
  bool untold = false;
  for (const RefusedTableWrite& refused : named) untold = untold || !told_.count(refused.file);
  if (!untold) return true;
  // Files told before are stamped again too, and the last one named gives the panel its text: with
  // order_ at 4, two files get 5 and 6, and 6 is shown.
  for (const RefusedTableWrite& refused : named) told_[refused.file] = Refusal{refused.message, ++order_};
  if (panelChanged_) panelChanged_();
  if (box_) box_(QString::fromStdString(text));
  return true;
}

void RefusedWrites::FileNotWritten(const std::string& text) {
  if (box_) box_(QString::fromStdString(text));
}

void RefusedWrites::Recheck() {
  if (told_.empty()) return;
  std::map<std::filesystem::path, bool> stillRefused;
  for (const RefusedTableWrite& refused : RefusedTableWrites()) stillRefused[refused.file] = true;
  bool changed = false;
  for (auto it = told_.begin(); it != told_.end();) {
    if (!stillRefused.count(it->first)) {
      it = told_.erase(it);
      changed = true;
    } else {
      ++it;
    }
  }
  if (changed && panelChanged_) panelChanged_();
}

void RefusedWrites::ReadSkipped(const std::filesystem::path& file, const std::string& text) {
  // Named from the second skip in a row: a read that met the commit of a slow
  // disk once is read at the next tick, and the panel would only flicker.
  if (++skippedInARow_[file] < 2) return;
  // The same text keeps its old order, so two files skipped at every tick do not take the panel
  // from each other in turn.
  const auto found = skipped_.find(file);
  if (found != skipped_.end() && found->second.text == text) return;
  skipped_[file] = Refusal{text, ++order_};
  if (panelChanged_) panelChanged_();
}

void RefusedWrites::ReadTaken(const std::filesystem::path& file) {
  // The count goes even when the panel never named the file: skip, read, skip leaves it at 1.
  if (!skippedInARow_.empty()) skippedInARow_.erase(file);
  if (skipped_.erase(file) == 0) return;
  if (panelChanged_) panelChanged_();
}

namespace {

// The pointer leads into the map and holds only until that entry is replaced or erased.
const std::string* Latest(const std::map<std::filesystem::path, RefusedWrites::Refusal>& refusals) {
  const RefusedWrites::Refusal* latest = nullptr;
  for (const auto& [file, refusal] : refusals)
    if (!latest || refusal.order > latest->order) latest = &refusal;
  return latest ? &latest->text : nullptr;
}

}  // namespace

QString RefusedWrites::PanelText() const {
  const std::string* latest = Latest(told_);
  if (!latest) latest = Latest(skipped_);
  return latest ? QString::fromStdString(*latest) : QString();
}

}  // namespace vandrel
