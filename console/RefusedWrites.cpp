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

QString RefusedWrites::PanelText() const {
  const Refusal* latest = nullptr;
  for (const auto& [file, refusal] : told_)
    if (!latest || refusal.order > latest->order) latest = &refusal;
  return latest ? QString::fromStdString(latest->text) : QString();
}

}  // namespace vandrel
