#include "platform/canvas/JpegImage.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace vandrel {

namespace {

// libjpeg reports errors through a callback that must not return: it jumps
// back to the call that started the work.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void OnError(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  std::longjmp(manager->jump, 1);
}

// Warnings are not shown.
void OnMessage(j_common_ptr) {}

// Data that ends before the picture does is an error, not a warning: libjpeg
// would go on with made-up data to the claimed size, which for a few hundred
// bytes claiming a huge picture costs seconds. It ends early when the bytes
// run out, or when a marker comes where the entropy data still needs bits.
void OnDecodeMessage(j_common_ptr info, int level) {
  if (level >= 0) return;  // trace messages
  const int code = info->err->msg_code;
  if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) OnError(info);
  ++info->err->num_warnings;
}

}  // namespace

bool JpegImage::HasSignature(const QByteArray& bytes) {
  return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

QImage JpegImage::Decode(const QByteArray& bytes) {
  if (!HasSignature(bytes)) return {};
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = OnError;
  errors.pub.output_message = OnMessage;
  errors.pub.emit_message = OnDecodeMessage;
  // Everything the jump may leave behind lives outside the jumped-over frame.
  QImage* volatile image = new QImage();
  std::vector<JSAMPLE>* volatile row = new std::vector<JSAMPLE>();
  auto giveUp = [&]() -> QImage {
    jpeg_destroy_decompress(&info);
    delete image;
    delete row;
    return {};
  };
  if (setjmp(errors.jump)) return giveUp();
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) info.out_color_space = JCS_CMYK;
  // Refused before anything of the picture's size is allocated (the
  // coefficients of a progressive picture, the image).
  if (static_cast<long long>(info.image_width) * info.image_height > kMaxPixels) return giveUp();
  jpeg_start_decompress(&info);
  const int components = info.output_components;
  row->resize(static_cast<size_t>(info.output_width) * components);
  while (info.output_scanline < info.output_height) {
    JSAMPLE* rows[1] = {row->data()};
    const int y = static_cast<int>(info.output_scanline);
    if (jpeg_read_scanlines(&info, rows, 1) != 1) return giveUp();
    // The image is made once the first rows decode: a few bytes that claim
    // a large picture end before then.
    if (image->isNull()) {
      *image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height), QImage::Format_RGB32);
      if (image->isNull()) return giveUp();
    }
    auto* out = reinterpret_cast<QRgb*>(image->scanLine(y));
    const JSAMPLE* in = row->data();
    for (JDIMENSION x = 0; x < info.output_width; ++x, in += components) {
      if (components == 1) {
        out[x] = qRgb(in[0], in[0], in[0]);
      } else if (components == 4) {
        // Adobe's inverted CMYK.
        const int k = in[3];
        out[x] = qRgb(in[0] * k / 255, in[1] * k / 255, in[2] * k / 255);
      } else {
        out[x] = qRgb(in[0], in[1], in[2]);
      }
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  QImage result = *image;
  delete image;
  delete row;
  return result;
}

QByteArray JpegImage::Encode(const QImage& source, int quality) {
  if (source.isNull()) return {};
  const QImage image = source.convertToFormat(QImage::Format_RGB888);
  jpeg_compress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = OnError;
  errors.pub.output_message = OnMessage;
  unsigned char* volatile buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return {};
  }
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(image.width());
  info.image_height = static_cast<JDIMENSION>(image.height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row[1] = {const_cast<JSAMPLE*>(image.constScanLine(static_cast<int>(info.next_scanline)))};
    jpeg_write_scanlines(&info, row, 1);
  }
  jpeg_finish_compress(&info);
  buffer = out;
  QByteArray result(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
  jpeg_destroy_compress(&info);
  std::free(out);
  return result;
}

}  // namespace vandrel
