#pragma once

// Removes a file or a folder with everything in it, at any depth: the folders
// are walked depth-first, each opened from the one above (or, on the way
// back, from the one below), with one folder open at a time and a second
// only while the next is opened, so neither the path's length nor the limit
// of open files stops it. What could not be removed is counted and named.

#include <QByteArray>
#include <QString>

namespace vandrel {

struct TreeRemoval {
  int itemsLeft = 0;       // items whose removal failed (the folders above them stay too)
  QByteArray firstLeft;    // the first of them, by its path below the removed item
  QString firstLeftError;  // why it stayed
  int firstLeftErrno = 0;  // the same, as an error number
  bool Whole() const { return itemsLeft == 0; }
};

// Removes path (a file, a link or a folder and its contents); a path that
// does not exist is removed already.
TreeRemoval RemoveTree(const QByteArray& path);

}  // namespace vandrel
