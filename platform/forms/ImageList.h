#pragma once

#include <QObject>
#include <QPainter>
#include <QPixmap>
#include <vector>

namespace vandrel {

// Pictures of one size, addressed by index.
class ImageList : public QObject {
 public:
  ImageList(QObject* parent, const QString& name, int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return static_cast<int>(images_.size()); }
  // Adds a picture (scaled to the list's size) and returns its index.
  int Add(const QPixmap& picture);
  // The picture at index; a null pixmap for an index the list lacks.
  QPixmap Get(int index) const;
  // Draws picture index at x, y; an index the list lacks draws nothing.
  void Draw(QPainter& painter, int x, int y, int index) const;

 private:
  int width_;
  int height_;
  std::vector<QPixmap> images_;
};

}  // namespace vandrel
