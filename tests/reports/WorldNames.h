#pragma once

// Delegates' names from many scripts, a long agenda matter and the bad names
// every document writer must survive: the fixture of the tests that read the
// documents back with outside readers.

#include <QString>
#include <QStringList>

namespace vandrel::reports::test {

// Latin-1, Latin Extended, Greek, Cyrillic and Japanese names; each must come
// back from every document exactly.
inline QStringList WorldNames() {
  return {QStringLiteral("Müller"),  QStringLiteral("Łukasz Żółkiewski"), QStringLiteral("Dvořák"),
          QStringLiteral("Zoë"),     QStringLiteral("Παπαδόπουλος"),      QStringLiteral("Соколова"),
          QStringLiteral("山田太郎")};
}

// A vote matter longer than any paper is wide.
inline QString LongAgendaMatter() {
  return QStringLiteral(
      "Antrag Łódź: Beschluss über die Änderung der Geschäftsordnung des Ausschusses für Haushalt, Finanzen und "
      "Rechnungsprüfung, damit künftig jede Sitzung mit einer Aussprache über die eingegangenen Petitionen endet");
}

// Names a writer must take without a crash or a half-written file: 300
// characters, empty, with a control character, right to left, and a
// character no installed font has.
inline QStringList BadNames() {
  return {QString(300, QChar(u'Ž')), QString(), QStringLiteral("Tab\tBell\aEnd"), QStringLiteral("שלום עליכם"),
          QStringLiteral("Ghost \U0010FFFD")};
}

}  // namespace vandrel::reports::test
