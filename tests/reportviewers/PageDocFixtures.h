#pragma once

// Page documents for the component's and the viewer's tests: written by hand
// (item lines as a hand-edited file would hold them) or by the writer.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

#include "reportviewers/Lzw.h"
#include "reportviewers/RgXMLSFilt.h"

namespace vandrel::reportviewers::pagedoc {

// A text item at (x, y) millimetres.
inline QString TextItem(double x, double y, const QString& text, const QString& cid = QString(), int dbr = 0,
                        int points = 12, const QString& colour = QStringLiteral("#000000")) {
  return QStringLiteral(
             "<Item Type=\"Text\" LY=\"0\" Font=\"Arial\" X=\"%1\" Y=\"%2\" Height=\"%3\" Color=\"%4\" FR=\"  0\" "
             "FW=\"normal\" Dec=\"none\" CID=\"%5\" DBR=\"%6\">%7</Item>")
      .arg(XFormat("%-4.2f", x), XFormat("%-4.2f", y))
      .arg(points)
      .arg(colour, cid)
      .arg(dbr)
      .arg(text);
}

// A graphic item (millimetres); fill puts it on layer 2.
inline QString GraphicItem(double x, double y, double w, double h, int sp, bool fill,
                           const QString& pen = QStringLiteral("#000000"),
                           const QString& brush = QStringLiteral("#FF0000"), double lw = 0.26) {
  return QStringLiteral(
             "<Item Type=\"Graphic\" LY=\"%1\" X=\"%2\" Y=\"%3\" LW=\"%4\" SP=\"%5\" Width=\"%6\" Height=\"%7\" "
             "Color=\"%8\" BC=\"%9\" FT=\"%10\" CID=\"Shape\" DBR=\"0\"></Item>")
      .arg(fill ? 2 : 1)
      .arg(XFormat("%-4.2f", x), XFormat("%-4.2f", y), XFormat("%-4.2f", lw))
      .arg(sp)
      .arg(XFormat("%-4.2f", w), XFormat("%-4.2f", h), pen, brush)
      .arg(fill ? QStringLiteral("Fill") : QStringLiteral("Out"));
}

inline QByteArray BmpBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP");
  return bytes;
}

inline QImage Solid(int w, int h, const QColor& colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// An image item at (x, y) millimetres holding data in the form cmp names
// ("None", "lzw", "rle"); the data lines as the writer breaks them.
inline QString ImageItem(double x, double y, const QImage& image, const QString& cmp,
                         const QString& cid = QStringLiteral("Pic")) {
  QByteArray data = BmpBytes(image);
  if (cmp == QStringLiteral("lzw")) data = LZWEncode(data);
  if (cmp == QStringLiteral("rle")) data = RunLength(data);
  QString hex = QString::fromLatin1(data.toHex().toUpper());
  QString lines;
  for (qsizetype at = 0; at < hex.size(); at += 4096) lines += hex.mid(at, 4096) + QStringLiteral("\r\n");
  return QStringLiteral(
             "<Item Type=\"Image\" X=\"%1\" Y=\"%2\" Width=\"%3\" Height=\"%4\" LY=\"1\" XS=\" 0.265\" YS=\" 0.265\" "
             "Cmp=\"%5\" CID=\"%6\" DBR=\"3\">%7</Item>")
      .arg(XFormat("%-4.2f", x), XFormat("%-4.2f", y))
      .arg(image.width())
      .arg(image.height())
      .arg(cmp, cid, lines);
}

// A document of the pages, each a list of item lines, after the writer's own
// prolog; header attributes as given.
inline QByteArray Document(const std::vector<QStringList>& pages,
                           const QString& header = QStringLiteral(
                               "<Header Pagewidth=\"210.00\" Pageheight=\"297.00\" PaperName=\"A4\" Units=\"mm\">"),
                           const QString& orientation = QStringLiteral("Portrait")) {
  TRgXDocumentFilter writer;
  QStringList lines;
  writer.LoadDTD(lines);
  lines << QStringLiteral("<QXDocument>") << header << QStringLiteral("   <Title>Test</Title>")
        << QStringLiteral("   <Orientation>%1</Orientation>").arg(orientation) << QStringLiteral("</Header>");
  int n = 1;
  for (const QStringList& page : pages) {
    lines << QStringLiteral("<Page Number=\"%1\">").arg(n++);
    lines += page;
    lines << QStringLiteral("</Page>");
  }
  lines << QStringLiteral("</QXDocument>");
  return lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
}

}  // namespace vandrel::reportviewers::pagedoc
