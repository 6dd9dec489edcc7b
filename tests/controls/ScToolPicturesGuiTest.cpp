/*
 * Checks the drawn tool pictures at three levels: each picture by itself, the image lists made
 * from them, and a real toolbar that shows them. DrawToolPicture is the reference, and the list
 * cells are compared with it pixel by pixel. In a list each picture takes two cells, coloured at
 * an even index and greyed at the next. The toolbar test cannot compare whole images, since words
 * and button faces are drawn too, so it counts pixels of known colours inside each button.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <filesystem>
#include <memory>
#include <set>

#include "controls/ScToolButton.h"
#include "controls/ScToolPictures.h"
#include "controls/ScToolbar.h"
#include "controls/ScToolbarButton.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;

// Counts the pixels that are not fully transparent. This only says something for an image with an
// alpha channel; without one every pixel counts as drawn.
int DrawnPixels(const QImage& image) {
  int drawn = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) drawn += qAlpha(image.pixel(x, y)) != 0;
  return drawn;
}

// Counts exact matches of a colour, with alpha forced to opaque on both sides so that only red,
// green and blue decide. The bounds are inclusive because QRect's bottom and right name the last
// row and column. The area must lie within the image.
int PixelsOf(const QImage& image, const QRect& area, QRgb colour) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      count += (image.pixel(x, y) | 0xFF000000) == (colour | 0xFF000000);
  return count;
}

// Brings pixmaps to one format, so that equal pictures also have equal bytes. At four bytes a
// pixel the rows carry no padding, which lets the tests use the raw bytes as set keys.
QImage ToImage(const QPixmap& pixmap) { return pixmap.toImage().convertToFormat(QImage::Format_ARGB32); }

TEST(ScToolPicturesTest, EveryPictureIsDrawnAndNoTwoAreAlike) {
  // One set serves both forms of all pictures, so a greyed picture that equals another's coloured
  // form fails as well.
  std::set<QByteArray> seen;
  // Relies on the enumerators running from 0 without gaps, with Count as the end marker and not a
  // picture.
  for (int i = 0; i < static_cast<int>(TScToolPicture::Count); ++i) {
    SCOPED_TRACE(i);
    for (bool enabled : {true, false}) {
      const QImage picture = DrawToolPicture(static_cast<TScToolPicture>(i), enabled);
      ASSERT_EQ(picture.size(), QSize(kToolPictureSize, kToolPictureSize));
      EXPECT_GT(DrawnPixels(picture), 20) << "enabled " << enabled;
      EXPECT_LT(DrawnPixels(picture), kToolPictureSize * kToolPictureSize) << "a transparent ground";
      const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
      EXPECT_TRUE(seen.insert(QByteArray(reinterpret_cast<const char*>(argb.constBits()), argb.sizeInBytes())).second)
          << "enabled " << enabled;
    }
  }
}

TEST(ScToolPicturesTest, TheListsHoldEachPictureAtItsIndexWithItsGreyedFormAfterIt) {
  QObject owner;
  struct Case {
    ImageList* list;
    int count;
    // Index of the coloured form and the picture expected there; the greyed form is looked up at
    // index + 1. Not every cell of the main list is named here.
    std::vector<std::pair<int, TScToolPicture>> named;
  };
  const Case cases[] = {
      {MakeMainToolbarImages(&owner),
       76,
       {{mainimages::kExit, TScToolPicture::Exit},
        {mainimages::kBatteryTab, TScToolPicture::Battery},
        {mainimages::kBatteryWarningTab, TScToolPicture::BatteryWarning},
        {mainimages::kYes, TScToolPicture::Yes},
        {mainimages::kNo, TScToolPicture::No},
        {mainimages::kCopyLine, TScToolPicture::CopyLine},
        {mainimages::kAudioPresetAdd, TScToolPicture::AudioPresetAdd},
        {mainimages::kAudioPresetSave, TScToolPicture::AudioPresetSave},
        {mainimages::kAudioReadCentralUnit, TScToolPicture::AudioReadCentralUnit}}},
      {MakeDatabaseImages(&owner),
       16,
       {{0, TScToolPicture::Add},
        {2, TScToolPicture::Delete},
        {4, TScToolPicture::Copy},
        {6, TScToolPicture::Backup},
        {8, TScToolPicture::Restore},
        {10, TScToolPicture::Rename},
        {12, TScToolPicture::Close},
        {14, TScToolPicture::Export}}},
      {MakeVotingResultImages(&owner),
       8,
       {{0, TScToolPicture::InVoteMode},
        {2, TScToolPicture::NotInVoteMode},
        {4, TScToolPicture::FaultyInVoteMode},
        {6, TScToolPicture::FaultyNotInVoteMode}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list->objectName().toStdString());
    ASSERT_EQ(c.list->Count(), c.count);
    // Starts empty for each list: a picture may appear in two lists, but not twice in one.
    std::set<QByteArray> seen;
    for (int i = 0; i < c.list->Count(); ++i) {
      const QImage image = ToImage(c.list->Get(i));
      EXPECT_GT(DrawnPixels(image), 20) << i;
      EXPECT_TRUE(seen.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes())).second)
          << "index " << i << " repeats another";
    }
    for (const auto& [index, picture] : c.named) {
      EXPECT_EQ(ToImage(c.list->Get(index)), DrawToolPicture(picture, true)) << index;
      EXPECT_EQ(ToImage(c.list->Get(index + 1)), DrawToolPicture(picture, false)) << index + 1;
    }
  }
}

// Both ends are included, and the enumerators between them must be consecutive. InVoteMode to
// FaultyNotInVoteMode gives 4 pictures, hence a list of 8 cells. The order of the enumerators
// becomes the expected order of the cells.
std::vector<TScToolPicture> PictureRange(TScToolPicture first, TScToolPicture last) {
  std::vector<TScToolPicture> range;
  for (int i = static_cast<int>(first); i <= static_cast<int>(last); ++i)
    range.push_back(static_cast<TScToolPicture>(i));
  return range;
}

// The lists draw their pictures side by side with one painter: no picture
// may reach into its neighbour's cell or leave a pen or brush to the next,
// and a second list of a kind holds the same pictures and outlives the
// first one's owner.
TEST(ScToolPicturesTest, EveryCellOfAListIsItsPictureDrawnAlone) {
  using P = TScToolPicture;
  std::vector<P> main = PictureRange(P::Exit, P::CopyLine);
  for (P picture : PictureRange(P::AudioPresetAdd, P::AudioReadCentralUnit)) main.push_back(picture);
  std::vector<P> database = PictureRange(P::Add, P::Close);
  // Export is not part of the range above and follows as the eighth picture, which puts it at
  // index 2 * 7 = 14.
  database.push_back(P::Export);
  struct Case {
    ImageList* (*make)(QObject*);
    std::vector<P> pictures;
  };
  const Case cases[] = {{MakeMainToolbarImages, main},
                        {MakeDatabaseImages, database},
                        {MakeVotingResultImages, PictureRange(P::InVoteMode, P::FaultyNotInVoteMode)}};
  for (const Case& c : cases) {
    auto first = std::make_unique<QObject>();
    QObject second;
    const ImageList* earlier = c.make(first.get());
    // The cells are copied while the first owner is alive. Resetting it deletes the list that
    // earlier points to, so from then on only these copies may be used.
    const std::vector<QImage> shown = [&] {
      std::vector<QImage> images;
      for (int i = 0; i < earlier->Count(); ++i) images.push_back(ToImage(earlier->Get(i)));
      return images;
    }();
    first.reset();
    const ImageList* later = c.make(&second);
    SCOPED_TRACE(later->objectName().toStdString());
    ASSERT_EQ(later->Count(), static_cast<int>(2 * c.pictures.size()));
    ASSERT_EQ(shown.size(), c.pictures.size() * 2);
    for (std::size_t i = 0; i < c.pictures.size(); ++i) {
      // Picture i takes the cells 2i and 2i + 1: the fourth, with i = 3, is at 6 and 7.
      const int index = static_cast<int>(2 * i);
      EXPECT_EQ(shown[index], DrawToolPicture(c.pictures[i], true)) << index;
      EXPECT_EQ(shown[index + 1], DrawToolPicture(c.pictures[i], false)) << index + 1;
      EXPECT_EQ(ToImage(later->Get(index)), shown[index]) << index;
      EXPECT_EQ(ToImage(later->Get(index + 1)), shown[index + 1]) << index + 1;
    }
  }
}

// A toolbar as the windows build them: speed buttons with their words and
// pictures, and a tool button drawing from the toolbar's list.
TEST(ScToolPicturesTest, AToolbarShowsItsPicturesBesideTheWordsAndGreysThemWhenDisabled) {
  QWidget form;
  form.resize(400, 40);
  auto* toolbar = new TScToolbarWidget(&form, "MainScToolbar");
  toolbar->setGeometry(0, 0, 400, 34);
  ImageList* images = MakeMainToolbarImages(toolbar);
  toolbar->SetImages(images);
  auto* exit = new TScToolbarButtonWidget(toolbar, "CloseButton");
  exit->resize(96, 28);
  exit->Button().SetCaption("Exit");
  // A speed button is given both cells by index, coloured and greyed. The tool button further down
  // gets only one index and finds the list through the toolbar.
  SetButtonPicture(exit->Button(), *images, mainimages::kExit, mainimages::kExit + 1);
  auto* seating = new TScToolbarButtonWidget(toolbar, "EditSeatingListButton");
  seating->resize(96, 28);
  seating->Button().SetCaption("Seating");
  SetButtonPicture(seating->Button(), *images, mainimages::kSeating, mainimages::kSeating + 1);
  seating->Button().SetEnabled(false);
  auto* vote = new TScToolButtonWidget(toolbar, "VoteControlStartVoteScToolButton");
  // Must be off for the button to keep its own 96 x 28 instead of the size the toolbar gives its
  // buttons.
  vote->Button().SetUseToolbarButtonSize(false);
  vote->Button().SetWidth(96);
  vote->Button().SetHeight(28);
  vote->resize(96, 28);
  vote->Button().SetCaption("Vote");
  vote->Button().SetShowCaption(true);
  vote->Button().SetImageIndex(mainimages::kStartVote);
  for (QWidget* w : std::initializer_list<QWidget*>{exit, seating, vote}) toolbar->AddControl(w);
  toolbar->PositionControls();
  form.show();
  QApplication::processEvents();

  // The grab's origin is the toolbar's corner, the same one the buttons' geometry() counts from,
  // so those rectangles can be used on the image directly. This holds at a device pixel ratio of
  // 1.
  const QImage grab = toolbar->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const fs::path folder = test::BinDir().parent_path() / "test-artefacts";
  fs::create_directories(folder);
  // The saved image is for looking at; the checks below read the grab in memory.
  grab.save(QString::fromStdString((folder / "ToolbarPictures.png").string()));

  // Only exact values count, so blended edge pixels are missed and the minimum counts rest on the
  // solid parts of the pictures.
  const QRgb maroon = qRgb(0x80, 0, 0), green = qRgb(0, 0x80, 0), lime = qRgb(0, 0xFF, 0);
  // The exit door (maroon) and its green arrow are on the Exit button.
  EXPECT_GT(PixelsOf(grab, exit->geometry(), maroon), 10);
  EXPECT_GT(PixelsOf(grab, exit->geometry(), green), 5);
  EXPECT_EQ(PixelsOf(grab, exit->geometry(), qRgb(0xFF, 0, 0xFF)), 0) << "the glyph's ground is left out";
  // The disabled chair is greyed: none of its maroon shows.
  EXPECT_EQ(PixelsOf(grab, seating->geometry(), maroon), 0);
  EXPECT_GT(PixelsOf(grab, seating->geometry(), qRgb(0x80, 0x80, 0x80)), 10);
  // The tool button draws the green triangle from the toolbar's list.
  EXPECT_GT(PixelsOf(grab, vote->geometry(), green), 20);
  EXPECT_EQ(PixelsOf(grab, exit->geometry(), lime), 0);
}

}  // namespace
}  // namespace vandrel
