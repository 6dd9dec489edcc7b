#include "controls/ScToolPictures.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPolygon>

#include <vector>

#include "controls/SpeedButton.h"
#include "platform/canvas/Canvas.h"

namespace vandrel {

namespace {

// The classic palette.
const QColor kBlack(0x00, 0x00, 0x00);
const QColor kMaroon(0x80, 0x00, 0x00);
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kOlive(0x80, 0x80, 0x00);
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kPurple(0x80, 0x00, 0x80);
const QColor kTeal(0x00, 0x80, 0x80);
const QColor kGray(0x80, 0x80, 0x80);
const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kLime(0x00, 0xFF, 0x00);
const QColor kYellow(0xFF, 0xFF, 0x00);
const QColor kBlue(0x00, 0x00, 0xFF);
const QColor kAqua(0x00, 0xFF, 0xFF);
const QColor kWhite(0xFF, 0xFF, 0xFF);

// The ground a speed button's glyph cell leaves out (its lower left pixel).
const QColor kGlyphGround(0xFF, 0x00, 0xFF);

void Box(QPainter& p, int x, int y, int w, int h, const QColor& fill, const QColor& frame = kBlack) {
  p.setPen(frame);
  p.setBrush(fill);
  p.drawRect(x, y, w - 1, h - 1);
}

void Line(QPainter& p, int x1, int y1, int x2, int y2, const QColor& colour, int width = 1) {
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(x1, y1, x2, y2);
}

void Shape(QPainter& p, const QPolygon& shape, const QColor& fill, const QColor& frame = kBlack) {
  p.setPen(frame);
  p.setBrush(fill);
  p.drawPolygon(shape);
}

void Disc(QPainter& p, int x, int y, int d, const QColor& fill, const QColor& frame = kBlack) {
  p.setPen(frame);
  p.setBrush(fill);
  p.drawEllipse(x, y, d - 1, d - 1);
}

// A sheet of paper with lines of writing.
void Sheet(QPainter& p, int x, int y, int w, int h, int lines) {
  Box(p, x, y, w, h, kWhite);
  for (int i = 0; i < lines; ++i) Line(p, x + 2, y + 3 + 2 * i, x + w - 3, y + 3 + 2 * i, kNavy);
}

void Tick(QPainter& p, int x, int y, const QColor& colour) {
  Line(p, x, y + 3, x + 2, y + 5, colour, 2);
  Line(p, x + 2, y + 5, x + 7, y, colour, 2);
}

void Cross(QPainter& p, int x, int y, int size, const QColor& colour) {
  Line(p, x, y, x + size, y + size, colour, 2);
  Line(p, x + size, y, x, y + size, colour, 2);
}

void ArrowRight(QPainter& p, int x, int y, const QColor& colour) {
  Shape(p,
        QPolygon({QPoint(x, y + 2), QPoint(x + 4, y + 2), QPoint(x + 4, y), QPoint(x + 8, y + 4), QPoint(x + 4, y + 8),
                  QPoint(x + 4, y + 6), QPoint(x, y + 6)}),
        colour);
}

void Person(QPainter& p, int x, int y, const QColor& clothes) {
  Disc(p, x + 2, y, 5, kYellow);
  Shape(p, QPolygon({QPoint(x, y + 10), QPoint(x + 1, y + 5), QPoint(x + 7, y + 5), QPoint(x + 8, y + 10)}), clothes);
}

void Cylinder(QPainter& p, int x, int y, const QColor& fill) {
  Box(p, x, y + 2, 10, 10, fill);
  Disc(p, x, y, 10, fill);
  p.setBrush(Qt::NoBrush);
  p.setPen(kBlack);
  p.drawArc(x, y + 8, 9, 5, 180 * 16, 180 * 16);
}

void Microphone(QPainter& p, int x, int y) {
  Box(p, x + 2, y, 5, 8, kSilver);
  Line(p, x + 4, y + 8, x + 4, y + 12, kBlack);
  Line(p, x + 1, y + 12, x + 7, y + 12, kBlack);
}

void Ballot(QPainter& p, int x, int y) {
  Box(p, x, y + 6, 13, 8, kOlive);
  Line(p, x + 3, y + 6, x + 9, y + 6, kBlack);
  Box(p, x + 4, y, 5, 7, kWhite);
}

void BatteryShape(QPainter& p, int level, const QColor& colour) {
  Box(p, 1, 4, 13, 8, kWhite);
  Box(p, 14, 6, 2, 4, kBlack);
  p.fillRect(QRect(2, 5, level, 6), colour);
}

// The pictures of the windows, their tabs and the battery; false for another picture.
bool PaintWindowPicture(QPainter& p, TScToolPicture picture) {
  using P = TScToolPicture;
  switch (picture) {
    case P::Exit:  // an open door with an arrow out
      Box(p, 2, 1, 8, 14, kMaroon);
      Shape(p, QPolygon({QPoint(2, 1), QPoint(6, 3), QPoint(6, 15), QPoint(2, 14)}), kOlive);
      ArrowRight(p, 7, 4, kGreen);
      break;
    case P::Settings:  // a gear
      Disc(p, 2, 2, 12, kSilver);
      for (const QPoint& t : {QPoint(7, 0), QPoint(7, 13), QPoint(0, 7), QPoint(13, 7)})
        Box(p, t.x(), t.y(), 3, 3, kGray);
      Disc(p, 5, 5, 6, kWhite);
      break;
    case P::Seating:  // a chair
      Box(p, 3, 1, 3, 9, kMaroon);
      Box(p, 3, 8, 10, 3, kMaroon);
      Line(p, 4, 11, 4, 15, kBlack);
      Line(p, 11, 11, 11, 15, kBlack);
      break;
    case P::Display:  // a monitor
      Box(p, 1, 1, 14, 10, kBlack);
      p.fillRect(QRect(3, 3, 10, 6), kTeal);
      Box(p, 6, 11, 4, 2, kGray);
      Box(p, 3, 13, 10, 2, kGray);
      break;
    case P::RollCall:  // a list with ticks
      Sheet(p, 2, 1, 12, 14, 0);
      for (int i = 0; i < 3; ++i) {
        Tick(p, 3, 2 + 4 * i, kGreen);
        Line(p, 9, 5 + 4 * i, 12, 5 + 4 * i, kNavy);
      }
      break;
    case P::Telephone:  // a handset on its base
      Box(p, 2, 8, 12, 6, kNavy);
      Shape(p, QPolygon({QPoint(1, 6), QPoint(3, 3), QPoint(12, 3), QPoint(14, 6), QPoint(11, 7), QPoint(4, 7)}),
            kBlack);
      Box(p, 5, 9, 6, 3, kSilver);
      break;
    case P::SpeakerList:  // a microphone
      Microphone(p, 3, 1);
      Line(p, 11, 3, 14, 3, kNavy);
      Line(p, 11, 6, 14, 6, kNavy);
      Line(p, 11, 9, 14, 9, kNavy);
      break;
    case P::Agenda:  // a numbered sheet
      Sheet(p, 3, 1, 11, 14, 5);
      Box(p, 1, 3, 3, 3, kRed);
      break;
    case P::DelegateList:  // two people
      Person(p, 0, 3, kNavy);
      Person(p, 7, 1, kGreen);
      break;
    case P::Audio:  // a loudspeaker with waves
      Box(p, 1, 5, 4, 6, kGray);
      Shape(p, QPolygon({QPoint(4, 5), QPoint(9, 1), QPoint(9, 14), QPoint(4, 10)}), kSilver);
      Line(p, 11, 5, 11, 10, kBlue);
      Line(p, 13, 3, 13, 12, kBlue);
      break;
    case P::Voting:  // a ballot going into its box
      Ballot(p, 1, 1);
      break;
    case P::Print:  // a printer
      Box(p, 4, 1, 8, 6, kWhite);
      Box(p, 1, 6, 14, 7, kSilver);
      Box(p, 4, 11, 8, 4, kWhite);
      p.fillRect(QRect(12, 8, 2, 1), kLime);
      break;
    case P::Battery: BatteryShape(p, 11, kGreen); break;
    case P::BatteryWarning:
      BatteryShape(p, 3, kRed);
      Line(p, 9, 1, 9, 3, kRed, 2);
      Line(p, 9, 13, 9, 15, kRed, 2);
      break;
    case P::Export:  // a sheet with an arrow leaving it
      Sheet(p, 1, 1, 9, 13, 4);
      ArrowRight(p, 7, 6, kBlue);
      break;
    case P::NextMatter:  // a double arrow on
      ArrowRight(p, 0, 4, kGreen);
      ArrowRight(p, 7, 4, kGreen);
      break;
    case P::Yes:
      Disc(p, 1, 1, 14, kGreen);
      Tick(p, 4, 4, kWhite);
      break;
    case P::No:
      Disc(p, 1, 1, 14, kRed);
      Cross(p, 5, 5, 5, kWhite);
      break;
    default: return false;
  }
  return true;
}

// The pictures of the vote and list commands; false for another picture.
bool PaintCommandPicture(QPainter& p, TScToolPicture picture) {
  using P = TScToolPicture;
  switch (picture) {
    case P::StartVoteMode:  // the box with a green light
      Ballot(p, 1, 1);
      Disc(p, 10, 0, 6, kLime);
      break;
    case P::StopVoteMode:  // the box with a red stop square
      Ballot(p, 1, 1);
      Box(p, 10, 0, 6, 6, kRed);
      break;
    case P::ResetResult:  // a turning arrow
      p.setPen(QPen(kNavy, 2));
      p.setBrush(Qt::NoBrush);
      p.drawArc(2, 2, 11, 11, 30 * 16, 300 * 16);
      Shape(p, QPolygon({QPoint(10, 0), QPoint(15, 4), QPoint(9, 6)}), kNavy, kNavy);
      break;
    case P::StartVote:  // play
      Shape(p, QPolygon({QPoint(3, 1), QPoint(13, 8), QPoint(3, 14)}), kGreen);
      break;
    case P::VoteDone:  // a flag at the finish
      Line(p, 2, 1, 2, 15, kBlack);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) p.fillRect(QRect(3 + 2 * x, 1 + 2 * y, 2, 2), (x + y) % 2 ? kWhite : kBlack);
      break;
    case P::CancelVote:  // stop
      Box(p, 2, 2, 12, 12, kRed, kMaroon);
      Cross(p, 5, 5, 5, kWhite);
      break;
    case P::AddLine:  // a sheet with a plus
      Sheet(p, 1, 1, 10, 14, 4);
      Line(p, 12, 7, 12, 14, kGreen, 2);
      Line(p, 9, 10, 15, 10, kGreen, 2);
      break;
    case P::RemoveLine:  // a sheet with a minus
      Sheet(p, 1, 1, 10, 14, 4);
      Line(p, 9, 10, 15, 10, kRed, 2);
      break;
    case P::CurrentMatter:  // a pointer at a line
      Sheet(p, 4, 1, 11, 14, 5);
      Shape(p, QPolygon({QPoint(0, 4), QPoint(5, 7), QPoint(0, 10)}), kRed);
      break;
    case P::Paste:  // a clipboard with a sheet
      Box(p, 1, 2, 10, 13, kOlive);
      Box(p, 4, 1, 4, 3, kGray);
      Sheet(p, 6, 6, 9, 9, 3);
      break;
    case P::Find:  // a magnifying glass
      Disc(p, 1, 1, 10, kAqua);
      Line(p, 9, 9, 14, 14, kMaroon, 3);
      break;
    case P::PredefinedLists:  // a stack of lists
      Sheet(p, 5, 0, 10, 11, 0);
      Sheet(p, 3, 2, 10, 11, 0);
      Sheet(p, 1, 4, 10, 11, 4);
      break;
    case P::CopyLine:  // two sheets side by side
      Sheet(p, 0, 0, 9, 11, 3);
      Sheet(p, 6, 4, 9, 11, 3);
      break;
    default: return false;
  }
  return true;
}

// The pictures of the database manager and the voting grid; false for another picture.
bool PaintDatabasePicture(QPainter& p, TScToolPicture picture) {
  using P = TScToolPicture;
  switch (picture) {
    case P::Add:  // a new database: a cylinder with a star
      Cylinder(p, 0, 2, kTeal);
      Line(p, 13, 0, 13, 7, kYellow, 2);
      Line(p, 10, 3, 15, 3, kYellow, 2);
      break;
    case P::Delete:
      Cylinder(p, 0, 2, kTeal);
      Cross(p, 9, 8, 6, kRed);
      break;
    case P::Copy:  // two cylinders
      Cylinder(p, 0, 0, kTeal);
      Cylinder(p, 5, 3, kAqua);
      break;
    case P::Backup:  // into the safe
      Cylinder(p, 0, 0, kTeal);
      Box(p, 7, 8, 9, 8, kGray);
      Disc(p, 10, 10, 4, kYellow);
      break;
    case P::Restore:  // out of the safe, back
      Box(p, 0, 8, 9, 8, kGray);
      Shape(p,
            QPolygon({QPoint(9, 1), QPoint(15, 1), QPoint(15, 7), QPoint(13, 5), QPoint(8, 10), QPoint(6, 8),
                      QPoint(11, 3)}),
            kGreen);
      break;
    case P::Rename:  // a label and a pencil
      Box(p, 0, 4, 12, 7, kWhite);
      Line(p, 2, 7, 7, 7, kNavy);
      Shape(p, QPolygon({QPoint(9, 13), QPoint(15, 7), QPoint(15, 9), QPoint(10, 14), QPoint(8, 15)}), kYellow);
      break;
    case P::Close:  // the door shut
      Box(p, 3, 1, 10, 14, kMaroon);
      Disc(p, 9, 7, 3, kYellow);
      break;
    case P::InVoteMode:  // a voting unit lit green
      Box(p, 2, 3, 12, 10, kSilver);
      Disc(p, 5, 5, 6, kLime);
      break;
    case P::NotInVoteMode:  // a voting unit dark, its light struck out
      Box(p, 2, 3, 12, 10, kSilver);
      Disc(p, 5, 5, 6, kGray);
      Line(p, 4, 10, 11, 3, kBlack);
      break;
    case P::FaultyInVoteMode:  // lit, with a warning mark
      Box(p, 2, 3, 12, 10, kSilver);
      Disc(p, 5, 5, 6, kLime);
      Shape(p, QPolygon({QPoint(11, 0), QPoint(15, 7), QPoint(7, 7)}), kYellow);
      Line(p, 11, 2, 11, 5, kRed);
      break;
    case P::FaultyNotInVoteMode:
      Box(p, 2, 3, 12, 10, kSilver);
      Disc(p, 5, 5, 6, kGray);
      Line(p, 4, 10, 11, 3, kBlack);
      Shape(p, QPolygon({QPoint(11, 0), QPoint(15, 7), QPoint(7, 7)}), kYellow);
      Line(p, 11, 2, 11, 5, kRed);
      break;
    default: return false;
  }
  return true;
}

// An audio preset: a small mixing desk with three faders at their places.
void Faders(QPainter& p, int x, int y) {
  Box(p, x, y, 11, 11, kSilver);
  const int knobs[] = {3, 6, 2};
  for (int i = 0; i < 3; ++i) {
    Line(p, x + 2 + 3 * i, y + 2, x + 2 + 3 * i, y + 8, kBlack);
    p.fillRect(QRect(x + 1 + 3 * i, y + knobs[i], 3, 2), kNavy);
  }
}

// The pictures of the audio presets; false for another picture.
bool PaintAudioPicture(QPainter& p, TScToolPicture picture) {
  using P = TScToolPicture;
  switch (picture) {
    case P::AudioPresetAdd:  // a new desk
      Faders(p, 0, 4);
      Line(p, 12, 0, 12, 7, kGreen, 2);
      Line(p, 9, 3, 15, 3, kGreen, 2);
      break;
    case P::AudioPresetDelete:
      Faders(p, 0, 4);
      Cross(p, 10, 0, 5, kRed);
      break;
    case P::AudioPresetCopy:  // two desks
      Faders(p, 0, 0);
      Faders(p, 5, 5);
      break;
    case P::AudioPresetActivate:  // the desk's setting sent on to the system
      Faders(p, 0, 2);
      ArrowRight(p, 7, 7, kGreen);
      break;
    case P::AudioPresetSave:  // a diskette
      Box(p, 1, 1, 14, 14, kNavy);
      Box(p, 4, 1, 8, 6, kWhite);
      p.fillRect(QRect(9, 2, 2, 4), kNavy);
      Box(p, 3, 9, 10, 6, kSilver);
      break;
    case P::AudioPresetRestore:  // a turn back to the start
      p.setPen(QPen(kNavy, 2));
      p.setBrush(Qt::NoBrush);
      p.drawArc(2, 3, 11, 11, -150 * 16, 300 * 16);
      Shape(p, QPolygon({QPoint(0, 1), QPoint(6, 2), QPoint(2, 7)}), kNavy, kNavy);
      break;
    case P::AudioReadCentralUnit:  // the central unit's values read back to the desk
      Box(p, 0, 0, 9, 7, kGray);
      p.fillRect(QRect(2, 2, 2, 2), kLime);
      Shape(p,
            QPolygon({QPoint(9, 2), QPoint(13, 2), QPoint(13, 0), QPoint(16, 3), QPoint(13, 6), QPoint(13, 4),
                      QPoint(9, 4)}),
            kBlue);
      Faders(p, 5, 5);
      break;
    default: return false;
  }
  return true;
}

void Paint(QPainter& p, TScToolPicture picture) {
  if (!PaintWindowPicture(p, picture) && !PaintCommandPicture(p, picture) && !PaintAudioPicture(p, picture))
    PaintDatabasePicture(p, picture);
}

// The greyed form: every drawn pixel becomes the shadow colour, with the
// highlight one pixel down and right, as disabled pictures were shown.
QImage Greyed(const QImage& picture) {
  QImage out(picture.size(), QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  const int w = picture.width(), h = picture.height();
  for (int y = 0; y < h; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    auto* below = y + 1 < h ? reinterpret_cast<QRgb*>(out.scanLine(y + 1)) : nullptr;
    for (int x = 0; x < w; ++x) {
      if (qAlpha(in[x]) == 0) continue;
      if (below && x + 1 < w && qAlpha(below[x + 1]) == 0) below[x + 1] = kWhite.rgb();
      // Light colours drop out, as the classic greying did.
      if (qGray(in[x]) < 0xC0) line[x] = kGray.rgb();
    }
  }
  return out;
}

QImage BlankPicture(int count) {
  QImage image(kToolPictureSize * count, kToolPictureSize, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

// The enabled and greyed form of each picture, in order. One painter draws
// them all side by side, each clipped to its own cell: beginning a painter
// costs more than drawing most pictures.
std::vector<QPixmap> DrawList(std::initializer_list<TScToolPicture> pictures) {
  QImage strip = BlankPicture(static_cast<int>(pictures.size()));
  {
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing, false);
    int x = 0;
    for (TScToolPicture picture : pictures) {
      p.save();
      p.setClipRect(x, 0, kToolPictureSize, kToolPictureSize);
      p.translate(x, 0);
      Paint(p, picture);
      p.restore();
      x += kToolPictureSize;
    }
  }
  std::vector<QPixmap> list;
  list.reserve(pictures.size() * 2);
  for (int x = 0; x < strip.width(); x += kToolPictureSize) {
    const QImage cell = strip.copy(x, 0, kToolPictureSize, kToolPictureSize);
    list.push_back(QPixmap::fromImage(cell));
    list.push_back(QPixmap::fromImage(Greyed(cell)));
  }
  return list;
}

// Each window that shows the main list gets a list of its own, but the
// pictures are drawn once and shared; the application's end lets them go.
ImageList* MakeList(QObject* owner, const char* name, std::vector<QPixmap>& drawn,
                    std::initializer_list<TScToolPicture> pictures) {
  if (drawn.empty()) {
    drawn = DrawList(pictures);
    static std::vector<std::vector<QPixmap>*> kept;
    if (kept.empty())
      qAddPostRoutine([] {
        for (std::vector<QPixmap>* list : kept) list->clear();
        kept.clear();
      });
    kept.push_back(&drawn);
  }
  auto* list = new ImageList(owner, QString::fromLatin1(name), kToolPictureSize, kToolPictureSize);
  for (const QPixmap& picture : drawn) list->Add(picture);
  return list;
}

}  // namespace

QImage DrawToolPicture(TScToolPicture picture, bool enabled) {
  QImage image = BlankPicture(1);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    Paint(p, picture);
  }
  return enabled ? image : Greyed(image);
}

ImageList* MakeMainToolbarImages(QObject* owner) {
  using P = TScToolPicture;
  static std::vector<QPixmap> drawn;
  return MakeList(owner, "Ver3ToolbarImageList", drawn,
                  {P::Exit,
                   P::Settings,
                   P::Seating,
                   P::Display,
                   P::RollCall,
                   P::Telephone,
                   P::SpeakerList,
                   P::Agenda,
                   P::DelegateList,
                   P::Audio,
                   P::Voting,
                   P::Print,
                   P::Battery,
                   P::BatteryWarning,
                   P::Export,
                   P::NextMatter,
                   P::Yes,
                   P::No,
                   P::StartVoteMode,
                   P::StopVoteMode,
                   P::ResetResult,
                   P::StartVote,
                   P::VoteDone,
                   P::CancelVote,
                   P::AddLine,
                   P::RemoveLine,
                   P::CurrentMatter,
                   P::Paste,
                   P::Find,
                   P::PredefinedLists,
                   P::CopyLine,
                   P::AudioPresetAdd,
                   P::AudioPresetDelete,
                   P::AudioPresetCopy,
                   P::AudioPresetActivate,
                   P::AudioPresetSave,
                   P::AudioPresetRestore,
                   P::AudioReadCentralUnit});
}

ImageList* MakeDatabaseImages(QObject* owner) {
  using P = TScToolPicture;
  static std::vector<QPixmap> drawn;
  return MakeList(owner, "MDBImageList", drawn,
                  {P::Add, P::Delete, P::Copy, P::Backup, P::Restore, P::Rename, P::Close, P::Export});
}

ImageList* MakeVotingResultImages(QObject* owner) {
  using P = TScToolPicture;
  static std::vector<QPixmap> drawn;
  return MakeList(owner, "VotingResultImageList", drawn,
                  {P::InVoteMode, P::NotInVoteMode, P::FaultyInVoteMode, P::FaultyNotInVoteMode});
}

void SetButtonPicture(TSpeedButton& button, const ImageList& list, int index, int disabledIndex) {
  const QPixmap enabled = list.Get(index);
  if (enabled.isNull()) return;
  const QPixmap disabled = disabledIndex >= 0 ? list.Get(disabledIndex) : QPixmap();
  const int cells = disabled.isNull() ? 1 : 2;
  // A speed button leaves out its glyph's lower left colour: the pictures
  // go onto a ground they never use.
  QImage strip(list.Width() * cells, list.Height(), QImage::Format_RGB32);
  strip.fill(kGlyphGround);
  {
    QPainter p(&strip);
    p.drawPixmap(0, 0, enabled);
    if (cells == 2) p.drawPixmap(list.Width(), 0, disabled);
  }
  strip.setPixel(0, list.Height() - 1, kGlyphGround.rgb());
  button.SetGlyph(Bitmap(strip));
  button.SetNumGlyphs(cells);
}

}  // namespace vandrel
