#pragma once

// TRgCompEd: the settings dialog of one report (paper, margins and columns,
// units, font, page frame, bands and the header and footer options). It
// changes the report only on OK or Apply, and then only after every value
// has been read: a value that is no number, too big or out of range is named
// in a message and nothing is stored.

#include <QFrame>
#include <QGroupBox>
#include <QStringList>
#include <array>
#include <optional>

#include "platform/forms/Form.h"
#include "platform/forms/StdControls.h"
#include "reports/RgReport.h"

namespace vandrel::reportviewers {

// The reading of the dialog's number fields, shared by its checks on leaving
// a field, on stepping and on storing. Each gives the value, or nullopt with
// the message that refuses the text.
struct TRgCompEdValue {
  std::optional<double> value;
  QString message;
};
// A length in the report's units: a decimal number (the locale's separator)
// from 0 to largest.
TRgCompEdValue ReadLengthText(const QString& text, double largest = 1000);
// A whole number from minimum to 1000.
TRgCompEdValue ReadWholeText(const QString& text, int minimum);
// "##0.00" in the locale's decimal separator.
QString FormatLengthText(double value);

class TRgCompEd : public Form {
 public:
  explicit TRgCompEd(QWidget* owner = nullptr);
  ~TRgCompEd() override;

  // Stores the report (not owned) and, when there is one, loads the dialog.
  void SetReport(reports::TCustomReport* report);
  reports::TCustomReport* EditedReport() const { return editedReport_; }
  void SetAvailableDataSets(QStringList list) { DataSetNames = std::move(list); }

  void GetValues();
  // Stores into the report; false (and nothing changed) when a field was
  // refused, with its message shown and the focus on it.
  bool SetValues();
  // Steps an integer edit by delta unless that passes below minimum.
  void ChangeValue(Edit* edit, int delta, int minimum);

  // Handlers.
  void OK1Click();
  void Cancel1Click();
  void Apply1Click();
  void PreviewClick();
  void AboutClick();
  void ColorButtonClick();
  // False when the key is dropped.
  // edit: one of the number fields (the value and integer edits, the font
  // size's text); the others pass through.
  bool FloatKeyPress(QLineEdit* edit, QKeyEvent& event);
  void PageWidthEnter(QLineEdit* edit);
  void PageWidthExit(QLineEdit* edit);
  void SpeedButton1Click() { ChangeValue(Columns, 1, 1); }
  void SpeedButton2Click() { ChangeValue(Columns, -1, 1); }
  void SpeedButton3Click() { ChangeValue(PageFramePenWidth, 1, 0); }
  void SpeedButton4Click() { ChangeValue(PageFramePenWidth, -1, 0); }

  // The frame colour the sample shows (0x00BBGGRR).
  Color FrameColorValue() const { return frameColor_; }
  void SetFrameColorValue(Color color);

  QStringList DataSetNames;
  // The text a checked edit had when it got the focus.
  QString SavedText;

  QFrame* Shape1;
  Image* Image1;
  Label* Label16;
  Button* About;
  Button* Preview;
  Button* Apply1;
  Button* OK1;
  Button* Cancel1;

  QGroupBox* PaperSizeGB;
  ComboBox* PaperSize;
  Label* Label5;
  Edit* PageWidth;
  Label* Label6;
  Edit* PageLength;
  ComboBox* OrientationCB;

  QGroupBox* MarginsGB;
  Label* Label1;
  Edit* Topmargin;
  Label* Label2;
  Edit* BottomMargin;
  Label* Label3;
  Edit* LeftMargin;
  Label* Label4;
  Edit* RightMargin;
  Label* Label7;
  Edit* ColumnMargin;
  Label* Label8;
  Edit* Columns;
  Button* SpeedButton1;
  Button* SpeedButton2;

  QGroupBox* OtherGB;
  Label* Label9;
  ComboBox* Units;
  Label* Label10;
  ComboBox* FontName;
  Label* Label11;
  ComboBox* FontSize;

  QGroupBox* PageFrameGB;
  Label* Label12;
  QFrame* FrameColor;
  Button* ColorButton;
  CheckBox* PageFrameTop;
  CheckBox* PageFrameBottom;
  CheckBox* PageFrameLeft;
  CheckBox* PageFrameRight;
  Label* Label13;
  Edit* PageFramePenWidth;
  Button* SpeedButton3;
  Button* SpeedButton4;

  QGroupBox* BandsGB;
  CheckBox* Title;
  CheckBox* PageHeader;
  CheckBox* ColumnHeader;
  CheckBox* Detail;
  CheckBox* PageFooter;
  CheckBox* Summary;
  Edit* TitleLength;
  Edit* PageHeaderLength;
  Edit* ColumnHeaderLength;
  Edit* DetailLength;
  Edit* PageFooterLength;
  Edit* SummaryLength;
  Label* Label14;
  Label* Label15;
  CheckBox* FirstPageHeader;
  CheckBox* LastPageFooter;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The window is built group by group, top to bottom, left column first.
  void BuildHead();
  void BuildPaperGroup();
  void BuildMarginsGroup();
  void BuildOtherGroup();
  void BuildPageFrameGroup();
  void BuildBandsGroup();
  void BuildButtons();
  void WatchEdits();
  void WireButtons();
  void FillPaperAndFontLists();

  struct BandRow {
    int index;
    CheckBox* box;
    Edit* length;
  };
  // In the order the bands are stored.
  std::array<BandRow, 6> BandRows() const;
  bool IsLengthEdit(const QLineEdit* edit) const;
  bool IsWholeEdit(const QLineEdit* edit) const;
  // The least whole number an integer field takes.
  int WholeMinimum(const QLineEdit* edit) const { return edit == PageFramePenWidth ? 0 : 1; }
  TRgCompEdValue ReadText(const QLineEdit* edit) const;
  // The reading of an edit by its kind; refuses with a message and the focus
  // on the edit.
  std::optional<double> ReadField(Edit* edit);
  void Refuse(Edit* edit, const QString& message);

  reports::TCustomReport* editedReport_ = nullptr;
  Color frameColor_ = 0;
  std::vector<Edit*> lengthEdits_;
  std::vector<Edit*> wholeEdits_;
  bool checking_ = false;
};

}  // namespace vandrel::reportviewers
