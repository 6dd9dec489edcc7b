/*
 * Keeps pictures at one fixed size, so that an index is all a caller needs to draw one.
 */
#include "platform/forms/ImageList.h"

namespace vandrel {

ImageList::ImageList(QObject* parent, const QString& name, int width, int height)
    : QObject(parent), width_(width), height_(height) {
  setObjectName(name);
}

int ImageList::Add(const QPixmap& picture) {
  // Proportions are not kept: a 32x16 picture in a 16x16 list is squeezed to half its width.
  QPixmap fitted = picture.size() == QSize(width_, height_)
                       ? picture
                       : picture.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  images_.push_back(fitted);
  // Indexes follow the order of adding, starting at 0.
  return Count() - 1;
}

QPixmap ImageList::Get(int index) const {
  if (index < 0 || index >= Count()) return QPixmap();
  return images_[static_cast<size_t>(index)];
}

void ImageList::Draw(QPainter& painter, int x, int y, int index) const {
  if (index < 0 || index >= Count()) return;
  painter.drawPixmap(x, y, images_[static_cast<size_t>(index)]);
}

}  // namespace vandrel
