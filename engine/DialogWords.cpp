#include "engine/DialogWords.h"

#include "engine/StringTable.h"

namespace vandrel {

QStringList DialogButtonWords() {
  QStringList words;
  for (int id : {kStrButtonOk, kStrButtonCancel, kStrButtonYes, kStrButtonNo, kStrButtonYesToAll, kStrButtonNoToAll,
                 kStrButtonAbort, kStrButtonRetry, kStrButtonIgnore})
    words << LoadStr(id);
  return words;
}

}  // namespace vandrel
