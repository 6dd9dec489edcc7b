/*
 * Runs the camera configuration window: a tree picks a page, and the pages edit the serial line,
 * the telemetry positions and the VISCA cameras. Edits go to the settings registry and to
 * tracker_, which runs the camera system. The VISCA page has a link of its own, ownLink_, opened
 * by its bus button; clicks send commands through it, and answers come back in
 * HandleVISCACameraEvent, which updates currentPositions_ and the preset table. filling_ holds
 * back registry writes while stored values are loaded, and programmingCamera_ names the camera
 * whose position a store is waiting for.
 */
#include "camera/CameraSettingForm.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QTabBar>

#include "camera/CameraTrackingSources.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScGroupBoxWidget.h"
#include "controls/ScNumericEdit.h"
#include "controls/ScRadioGroup.h"
#include "controls/ScSpinButtons.h"
#include "controls/ScSpinEdit.h"
#include "controls/ScTreeViewWidget.h"
#include "database/DataModule2.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "platform/forms/FormKit.h"
#include "platform/os/DialogService.h"
#include "platform/os/SerialPort.h"
#include "platform/tables/Table.h"

namespace vandrel {

// Points at the form built last; the constructor sets it and that form's destructor clears it.
TCameraSettingForm* CameraSettingForm = nullptr;

namespace {

// Window position for a registry that holds none yet.
constexpr int kDesignedLeft = 1293;
constexpr int kDesignedTop = 158;

// A whole-number spin edit whose range is kept; the arrows and the spin
// buttons step it, nothing is typed.
TScSpinEdit* SpinEdit(QWidget* parent, const char* name, int low, int high) {
  auto* spin = new TScSpinEdit(parent, QString::fromLatin1(name));
  spin->State().SetMin(low);
  spin->State().SetMax(high);
  spin->State().SetCheckRange(true);
  return spin;
}

int ValueOf(TScSpinEdit* spin) { return spin->State().IntValue(); }

TScGroupBox* GroupBox(QWidget* parent, const char* name, const QString& caption, int x, int y, int w, int h) {
  auto* box = new TScGroupBox(parent, QString::fromLatin1(name));
  box->State().SetCaption(caption.toStdString());
  box->setGeometry(x, y, w, h);
  return box;
}

void SetLabelColour(Label* label, const QColor& colour) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, colour);
  label->setPalette(p);
  label->update();
}

// A packed position (one nibble in the low half of each byte), most significant first.
std::uint16_t UnpackVISCAPosition(const std::uint8_t* bytes) {
  // The bytes 01 02 03 04 give 0x1234. The masks drop the high nibbles, and the caller must supply
  // four readable bytes. The result is unsigned; for pan and tilt the caller casts it to a signed
  // 16-bit value.
  return static_cast<std::uint16_t>(((bytes[0] & 0x0F) << 12) | ((bytes[1] & 0x0F) << 8) | ((bytes[2] & 0x0F) << 4) |
                                    (bytes[3] & 0x0F));
}

}  // namespace

// Moves setup into setup_ and builds tracker_ from it, so setup_ has to be declared ahead of
// tracker_ in the class. The widgets are made before InitializeWindow, which fills them and may
// set off change handlers that reach across pages.
TCameraSettingForm::TCameraSettingForm(QWidget* owner, CameraSettingFormSetup setup)
    : Form(owner, QStringLiteral("CameraSettingForm")), setup_(std::move(setup)), tracker_(setup_.tracking) {
  // Dialog border with only the system menu.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  // The classic 8 point dialog font, through its metric twin.
  setFont(QFont(QStringLiteral("Liberation Sans"), 8));
  SetClientSize(351, 320);
  PositionDialog = new TNewPositionForm(this);
  BuildTree();
  BuildPages();
  BuildVISCAPage();
  OnShow = [this](QObject*) { FormShow(); };
  OnClose = [this](QObject*, CloseAction&) { FormClose(); };
  InitializeWindow();
  CameraSettingForm = this;
}

// Ends both users of a camera line, the page's own link and the tracker, before the members go.
// The global is cleared only if it still points here, since a form built later may have taken it
// over.
TCameraSettingForm::~TCameraSettingForm() {
  if (CameraSettingForm == this) CameraSettingForm = nullptr;
  FormDestroy();
  CloseOwnLink();
  tracker_.StopCameraSystem();
}

// A data module given in the setup comes before the global one; without it, DM2 must already be
// set when this is called.
TDM2& TCameraSettingForm::Dm2() const { return setup_.dm2 ? *setup_.dm2 : *DM2; }
Table& TCameraSettingForm::Presets() const { return Dm2().VISCAPresetTable; }

// Does nothing while filling_ is set, so loading stored values into the controls does not write
// them straight back.
void TCameraSettingForm::WriteInteger(const char* name, int value) {
  if (!filling_ && SettingsRegistry) SettingsRegistry->WriteInteger(name, value);
}

// Needs no filling_ test: it is called from a button click and not from the change handlers that
// loading may set off.
void TCameraSettingForm::WriteString(const char* name, const QString& value) {
  if (SettingsRegistry) SettingsRegistry->WriteString(name, value.toStdString());
}

// Builds the frame around the pages: the tree, the page control and the bottom row with the active
// system. The change handler asks the tree for its selection, as the event itself does not carry
// the node.
void TCameraSettingForm::BuildTree() {
  CameraSettingTreeView = new TScTreeView(this, QStringLiteral("CameraSettingTreeView"));
  CameraSettingTreeView->setGeometry(4, 4, 110, 270);
  CameraSettingTreeView->State().OnChange = [this](QObject*) {
    CameraSettingTreeViewChange(CameraSettingTreeView->State().Selected());
  };

  CamerControlPageControl = new PageControl(this, QStringLiteral("CamerControlPageControl"));
  CamerControlPageControl->setGeometry(118, 4, 229, 270);
  // Only the tree switches pages.
  CamerControlPageControl->tabBar()->hide();

  ActiveSystemLabel = formkit::MakeLabel(this, "ActiveSystemLabel", LoadStr(strSelectedSystem), 8, 290);
  // Made at the same spot as the label before it; InitializeWindow moves it to the right once that
  // label has its text and width.
  ActiveSystemNameLabel = formkit::MakeLabel(this, "ActiveSystemNameLabel", QString(), 8, 290);
  SystemControlButton = formkit::MakeButton(this, QStringLiteral("SystemControlButton"),
                                            LoadStr(strCameraSystemDisable), 266, 284, 75, 25);
  SystemControlButton->OnClick = [this](QObject*) { SystemControlButtonClick(); };
}

// Makes the sheets first, because the controls below take them as parents. The generic VISCA sheet
// is left empty here and filled by BuildVISCAPage.
void TCameraSettingForm::BuildPages() {
  auto page = [this](const char* name) {
    return new TabSheet(CamerControlPageControl, QString::fromLatin1(name), QString::fromLatin1(name));
  };
  CommTabSheet = page("CommTabSheet");
  RS232TabSheet = page("RS232TabSheet");
  SystemTabSheet = page("SystemTabSheet");
  SystemBBVTabSheet = page("SystemBBVTabSheet");
  SystemBBVTX1500TabSheet = page("SystemBBVTX1500TabSheet");
  SystemVISCATabSheet = page("SystemVISCATabSheet");
  SystemVISCAGenericTabSheet = page("SystemVISCAGenericTabSheet");

  CommunicationLabel = formkit::MakeLabel(CommTabSheet, "CommunicationLabel", LoadStr(strCommunicationInfo), 8, 8);
  CommunicationLabel->SetWrapWidth(205);

  CommRS232Label = formkit::MakeLabel(RS232TabSheet, "CommRS232Label", LoadStr(strCommRS232Info), 8, 8);
  CommRS232ComLabel = formkit::MakeLabel(RS232TabSheet, "CommRS232ComLabel", QStringLiteral("COM"), 8, 38);
  ComPortScSpinEdit = SpinEdit(RS232TabSheet, "ComPortScSpinEdit", 1, 32);
  ComPortScSpinEdit->setGeometry(40, 34, 50, 21);
  CommRS232StatusLabel = formkit::MakeLabel(RS232TabSheet, "CommRS232StatusLabel", QString(), 100, 38);
  auto combo = [this](const char* name, const QStringList& items, int y) {
    auto* c = new ComboBox(RS232TabSheet, QString::fromLatin1(name));
    c->SetItems(items);
    c->setGeometry(40, y, 70, 22);
    return c;
  };
  // The registry and CameraSystemSettings hold an item's index and not its text, so the order of
  // these four lists is part of the stored format: index 4 here means 9600.
  CommRS232SpeedComboBox = combo("CommRS232SpeedComboBox", {"600", "1200", "2400", "4800", "9600"}, 64);
  CommRS232BitsComboBox = combo("CommRS232BitsComboBox", {"7", "8"}, 92);
  CommRS232StopBitsComboBox = combo("CommRS232StopBitsComboBox", {"1", "2"}, 120);
  CommRS232ParityComboBox = combo("CommRS232ParityComboBox", {"N", "E", "O"}, 148);
  ComPortScSpinEdit->State().OnChange = [this](QObject*) { ComPortScSpinEditChange(); };
  CommRS232SpeedComboBox->OnChange = [this](QObject*) { CommRS232SpeedComboBoxChange(); };
  CommRS232BitsComboBox->OnChange = [this](QObject*) { CommRS232BitsComboBoxChange(); };
  CommRS232StopBitsComboBox->OnChange = [this](QObject*) { CommRS232StopBitsComboBoxChange(); };
  CommRS232ParityComboBox->OnChange = [this](QObject*) { CommRS232ParityComboBoxChange(); };

  SystemLabel = formkit::MakeLabel(SystemTabSheet, "SystemLabel", LoadStr(strCameraSystemInfo), 8, 8);
  SystemLabel->SetWrapWidth(205);
  // The maker's page shows its text only.
  SystemBBVLabel = formkit::MakeLabel(SystemBBVTabSheet, "SystemBBVLabel", LoadStr(strCameraBBVInfo), 8, 8);
  SystemBBVLabel->SetWrapWidth(205);
  SystemBBVTX1500HeaderLabel =
      formkit::MakeLabel(SystemBBVTX1500TabSheet, "SystemBBVTX1500HeaderLabel", QStringLiteral("BBV, Tx1500"), 8, 8);
  SystemBBVTX1500DBGrid = new TScDBGridWidget(SystemBBVTX1500TabSheet, QStringLiteral("SystemBBVTX1500DBGrid"));
  SystemBBVTX1500DBGrid->setGeometry(8, 28, 205, 220);
  // Takes Insert for itself and leaves the other keys to the grid; a key set to 0 counts as used
  // up.
  SystemBBVTX1500DBGrid->OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
    if (key != Qt::Key_Insert) return;
    key = 0;
    AppendTelemetryRow();
  };
  SystemVISCAHeaderLabel =
      formkit::MakeLabel(SystemVISCATabSheet, "SystemVISCAHeaderLabel", QStringLiteral("VISCA"), 8, 8);
  VISCATabInfoLabel = formkit::MakeLabel(SystemVISCATabSheet, "VISCATabInfoLabel", LoadStr(strCameraVISCAInfo), 8, 28);
  VISCATabInfoLabel->SetWrapWidth(205);
  // Lets eventFilter see this sheet being hidden, which is the moment the line settings go to the
  // tracker.
  RS232TabSheet->installEventFilter(this);
}

// Stacks the boxes of the generic VISCA page with 2 pixels between them: the top row ends at 18 +
// 58 = 76, the camera box runs from 78 to 200, and the usage modes run from 202 to 266, just
// inside the page control's height of 270.
void TCameraSettingForm::BuildVISCAPage() {
  QWidget* p = SystemVISCAGenericTabSheet;
  VISCAGenericHeaderLabel =
      formkit::MakeLabel(p, "VISCAGenericHeaderLabel", QStringLiteral("VISCA, ") + LoadStr(strCameraTreeGeneric), 4, 2);
  VISCAGenericBusControlGroupBox =
      GroupBox(p, "VISCAGenericBusControlGroupBox", LoadStr(strVISCABusControl), 2, 18, 110, 58);
  StartVISCABusButton = formkit::MakeButton(VISCAGenericBusControlGroupBox, QStringLiteral("StartVISCABusButton"),
                                            LoadStr(strVISCAUpdate), 6, 14, 60, 20);
  VISCANumberOfCamerasLabel =
      formkit::MakeLabel(VISCAGenericBusControlGroupBox, "VISCANumberOfCamerasLabel", LoadStr(strVISCACameras), 6, 39);
  VISCANumberOfCamerasLabelScNumericEdit =
      new TScNumericEdit(VISCAGenericBusControlGroupBox, QStringLiteral("VISCANumberOfCamerasLabelScNumericEdit"));
  // The count is a result of the bus start and not an input, so the operator cannot type into it.
  VISCANumberOfCamerasLabelScNumericEdit->State().SetReadOnly(true);
  // Set before OnChange is hooked up: the handler works on labels and buttons that
  // BuildCameraEditBox makes further down.
  VISCANumberOfCamerasLabelScNumericEdit->SetIntegerValue(0);
  VISCANumberOfCamerasLabelScNumericEdit->setGeometry(60, 36, 40, 19);
  StartVISCABusButton->OnClick = [this](QObject*) { StartVISCABusButtonClick(); };
  VISCANumberOfCamerasLabelScNumericEdit->State().OnChange = [this](QObject*) {
    VISCANumberOfCamerasLabelScNumericEditChange();
  };

  VISCATimerControlGroupBox = GroupBox(p, "VISCATimerControlGroupBox", LoadStr(strVISCATimers), 116, 18, 108, 58);
  CameraToNeutralTimeoutLabel =
      formkit::MakeLabel(VISCATimerControlGroupBox, "CameraToNeutralTimeoutLabel", LoadStr(strVISCAToNeutral), 6, 17);
  CameraToNeutralTimeoutScSpinEdit = SpinEdit(VISCATimerControlGroupBox, "CameraToNeutralTimeoutScSpinEdit", 0, 10);
  CameraToNeutralTimeoutScSpinEdit->setGeometry(6, 35, 50, 19);
  CameraToNeutralTimeoutScSpinEdit->State().OnChange = [this](QObject*) { CameraToNeutralTimeoutScSpinEditChange(); };

  BuildCameraEditBox();

  VISCACameraUseRadioGroupBox = new TScRadioGroup(p, QStringLiteral("VISCACameraUseRadioGroupBox"));
  VISCACameraUseRadioGroupBox->State().SetCaption(LoadStr(strVISCACameraUsageMode).toStdString());
  VISCACameraUseRadioGroupBox->setGeometry(2, 202, 222, 64);
  // The three modes one below the other, close together: the page has no
  // room for more, and no width for two columns of these texts.
  VISCACameraUseRadioGroupBox->SetItemHeight(15);
  VISCACameraUseRadioGroupBox->SetVerticalSpacing(1);
  VISCACameraUseRadioGroupBox->SetStartYPos(1);
  VISCACameraUseRadioGroupBox->SetItems({LoadStr(strVISCAModeExclusive).toStdString(),
                                         LoadStr(strVISCAModeMostRecent).toStdString(),
                                         LoadStr(strVISCAModeMaximize).toStdString()});
  VISCACameraUseRadioGroupBox->OnClick = [this](QObject*) { VISCACameraUseRadioGroupBoxClick(); };
}

// Builds the controls that show, step and store preset positions and that move a camera. Their
// coordinates are relative to this group box. Handlers shared by several buttons get their camera
// or direction number bound in the lambda.
void TCameraSettingForm::BuildCameraEditBox() {
  VISCAGenericCameraEditGroupBoxGroupBox =
      GroupBox(SystemVISCAGenericTabSheet, "VISCAGenericCameraEditGroupBoxGroupBox", LoadStr(strVISCACameraEdit), 2, 78,
               222, 122);
  QWidget* g = VISCAGenericCameraEditGroupBoxGroupBox;
  VISCACurrentPositionLabel = formkit::MakeLabel(g, "VISCACurrentPositionLabel", LoadStr(strVISCAPosition), 4, 17);
  VISCACurrentPositionScEdit = new TScEdit(g, QStringLiteral("VISCACurrentPositionScEdit"));
  VISCACurrentPositionScEdit->State().SetReadOnly(true);
  VISCACurrentPositionScEdit->setGeometry(50, 13, 50, 19);
  // Returns the arrow pair and hands its caption label back through the reference. The label
  // starts at x + 19, 3 pixels after the arrows, which are 16 wide.
  auto upDown = [g](const char* name, const char* caption, int x, Label*& label) {
    auto* arrows = new TScSpinButtonsWidget(g, QString::fromLatin1(name));
    arrows->setGeometry(x, 13, 16, 19);
    label = formkit::MakeLabel(g, QString::fromLatin1(name) + QStringLiteral("Label"), QString::fromLatin1(caption),
                               x + 19, 17);
    return arrows;
  };
  VISCACurrentPositionUpDown1x = upDown("VISCACurrentPositionUpDown1x", "1x", 106, VISCACurrentPositionUpDown1xLabel);
  VISCACurrentPositionUpDown5x = upDown("VISCACurrentPositionUpDown5x", "5x", 152, VISCACurrentPositionUpDown5xLabel);
  VISCACurrentPositionUpDown1x->State().OnUpRightClick = [this](QObject*) {
    VISCACurrentPositionUpDown1xChangingEx(true);
  };
  VISCACurrentPositionUpDown1x->State().OnDownLeftClick = [this](QObject*) {
    VISCACurrentPositionUpDown1xChangingEx(false);
  };
  VISCACurrentPositionUpDown5x->State().OnUpRightClick = [this](QObject*) {
    VISCACurrentPositionUpDown5xChangingEx(true);
  };
  VISCACurrentPositionUpDown5x->State().OnDownLeftClick = [this](QObject*) {
    VISCACurrentPositionUpDown5xChangingEx(false);
  };
  VISCANewPositionButton =
      formkit::MakeButton(g, QStringLiteral("VISCANewPositionButton"), LoadStr(strVISCANew), 4, 36, 44, 17);
  VISCADeletePositionButton =
      formkit::MakeButton(g, QStringLiteral("VISCADeletePositionButton"), LoadStr(strVISCAErase), 52, 36, 44, 17);
  VISCANewPositionButton->OnClick = [this](QObject*) { VISCANewPositionButtonClick(); };
  VISCADeletePositionButton->OnClick = [this](QObject*) { VISCADeletePositionButtonClick(); };
  // Cameras count from 1 and the arrays from 0. The columns are 17 pixels apart, so camera 3 gets
  // index 2 and x = 100 + 2 * 17 = 134.
  for (int n = 1; n <= VISCA_MAX_CAMERAS; ++n) {
    const std::size_t i = static_cast<std::size_t>(n - 1);
    const int x = 100 + (n - 1) * 17;
    VISCACamProgLabels[i] =
        formkit::MakeLabel(g, QStringLiteral("VISCACamProg%1Label").arg(n), QString::number(n), x + 4, 34);
    VISCACamProgButtons[i] = formkit::MakeButton(g, QStringLiteral("VISCACamProg%1Button").arg(n), "P", x, 49, 16, 15);
    VISCACamGoButtons[i] = formkit::MakeButton(g, QStringLiteral("VISCACamGo%1Button").arg(n), "G", x, 65, 16, 15);
    // n is captured by value, so each handler keeps its own camera number after the loop has moved
    // on.
    VISCACamProgButtons[i]->OnClick = [this, n](QObject*) { VISCACamProg1ButtonClick(n); };
    VISCACamGoButtons[i]->OnClick = [this, n](QObject*) { VISCACamGo1ButtonClick(n); };
    // The press is watched for the Shift key, because the click handler that follows is given no
    // modifiers.
    VISCACamProgButtons[i]->installEventFilter(this);
  }
  VISCACurrentCameraLabel = formkit::MakeLabel(g, "VISCACurrentCameraLabel", LoadStr(strVISCACamera), 4, 60);
  // The range is 0 to 0 until a bus start has found cameras; the change handler of the count then
  // widens it.
  VISCACurrentCamScSpinEdit = SpinEdit(g, "VISCACurrentCamScSpinEdit", 0, 0);
  VISCACurrentCamScSpinEdit->setGeometry(50, 56, 44, 19);
  VISCACurrentCamScSpinEdit->State().OnChange = [this](QObject*) { VISCACurrentCamScSpinEditChange(); };
  // The camera number changes only by the arrow keys and the spin buttons.
  VISCACurrentCamScSpinEdit->State().OnKeyDown = [](QObject*, int& key, Qt::KeyboardModifiers) {
    if (key != Qt::Key_Up && key != Qt::Key_Down) key = 0;
  };
  VISCACurrentCamScSpinEdit->OnDblClick = [this](QObject*) { VISCACurrentCamScSpinEditDblClick(); };
  // The order carries meaning: the first four indices are the direction numbers that
  // VISCACamMoveClick expects (0 up, 1 down, 2 left, 3 right), and the last two are the zoom
  // buttons.
  const std::pair<const char*, int> moves[] = {
      {"VISCACamMoveUpButton", strVISCAUp},     {"VISCACamMoveDownButton", strVISCADown},
      {"VISCACamMoveLeftButton", strVISCALeft}, {"VISCACamMoveRightButton", strVISCARight},
      {"VISCACamMoveInButton", strVISCAIn},     {"VISCACamMoveOutButton", strVISCAOut}};
  Button* made[6];
  for (int i = 0; i < 6; ++i) {
    made[i] =
        formkit::MakeButton(g, QString::fromLatin1(moves[i].first), LoadStr(moves[i].second), 4 + i * 36, 80, 34, 17);
    // The press sets the step size from the modifier keys, ready for the click.
    made[i]->installEventFilter(this);
  }
  VISCACamMoveUpButton = made[0];
  VISCACamMoveDownButton = made[1];
  VISCACamMoveLeftButton = made[2];
  VISCACamMoveRightButton = made[3];
  VISCACamMoveInButton = made[4];
  VISCACamMoveOutButton = made[5];
  for (int d = 0; d < 4; ++d) made[d]->OnClick = [this, d](QObject*) { VISCACamMoveClick(d); };
  VISCACamMoveInButton->OnClick = [this](QObject*) { VISCACamZoomClick(true); };
  VISCACamMoveOutButton->OnClick = [this](QObject*) { VISCACamZoomClick(false); };
  VISCAPanSpeedLabel = formkit::MakeLabel(g, "VISCAPanSpeedLabel", LoadStr(strVISCAPanSpeed), 4, 103);
  VISCAPanSpeedScSpinEdit = SpinEdit(g, "VISCAPanSpeedScSpinEdit", 1, 18);
  VISCAPanSpeedScSpinEdit->setGeometry(54, 99, 44, 19);
  VISCATiltSpeedLabel = formkit::MakeLabel(g, "VISCATiltSpeedLabel", LoadStr(strVISCATiltSpeed), 104, 103);
  VISCATiltSpeedScSpinEdit = SpinEdit(g, "VISCATiltSpeedScSpinEdit", 1, 14);
  VISCATiltSpeedScSpinEdit->setGeometry(154, 99, 44, 19);
  VISCAPanSpeedScSpinEdit->State().OnChange = [this](QObject*) { VISCAPanSpeedScSpinEditChange(); };
  VISCATiltSpeedScSpinEdit->State().OnChange = [this](QObject*) { VISCATiltSpeedScSpinEditChange(); };
}

// The telemetry grid's columns, six characters wide (wider where the title
// needs it), each titled by its field; a field of no title gets string 2.
void TCameraSettingForm::SetGridTitles() {
  // Measured with the grid's own font, so the column widths follow a font change made before this
  // call.
  const QFontMetrics metrics(SystemBBVTX1500DBGrid->font());
  const auto title = [](const std::string& field) {
    if (field == "CameraPosition") return LoadStr(strCameraGridPosition);
    if (field == "CameraNumber") return LoadStr(strCameraGridCamera);
    if (field == "CameraPreset") return LoadStr(strCameraGridPreset);
    return LoadStr(strNoStringDefinition);
  };
  std::vector<TScGridColumn> columns;
  for (const char* field : {"CameraPosition", "CameraNumber", "CameraPreset"}) {
    const QString text = title(field);
    // With an average character of 6 pixels the base width is 6 * 6 + 4 = 40; a title 50 pixels
    // wide needs 58, and the larger value is taken.
    const int width = std::max(6 * metrics.averageCharWidth() + 4, metrics.horizontalAdvance(text) + 8);
    columns.push_back(TScGridColumn{field, text, width, taRightJustify, clNone, {}});
  }
  SystemBBVTX1500DBGrid->State().SetColumns(std::move(columns));
}

// Insert adds a telemetry position row, as the data grid does; the operator
// types its values into it.
void TCameraSettingForm::AppendTelemetryRow() {
  Table& presets = Dm2().CameraPresetTable;
  // A row can be appended only to an open table; with a closed one the key press has no effect.
  if (!presets.Active()) return;
  try {
    // Posted at once, so the row is in the table before values are typed into it. If either call
    // throws, Cancel drops the half-made row and the operator sees no message.
    presets.Append();
    presets.Post();
  } catch (const std::exception&) {
    presets.Cancel();
  }
}

// Loads texts, tree and stored values into the controls. filling_ is up meanwhile, so change
// handlers neither write to the registry nor pass half-loaded settings to the tracker, which gets
// the full set at the end. The one gap is for the COM port, whose handler does not call the
// tracker.
void TCameraSettingForm::InitializeWindow() {
  filling_ = true;
  move(ReadRegistryInteger("CameraSettingsFormLeft", kDesignedLeft),
       ReadRegistryInteger("CameraSettingsFormTop", kDesignedTop));
  SetCaption(LoadStr(strCameraConfiguration));
  // For a label 80 pixels wide the name starts at 96, which is 8 pixels after the label's right
  // edge at 8 + 80 = 88.
  ActiveSystemNameLabel->move(ActiveSystemLabel->width() + 16, ActiveSystemNameLabel->y());

  SystemBBVTX1500DBGrid->State().SetDataSource(&Dm2().CameraPresetDS);
  SetGridTitles();

  // Kept as members because CameraSettingTreeViewChange recognises a node by comparing its text;
  // the node and the comparison must use the same string.
  communicationText_ = LoadStr(strCameraTreeCommunication);
  systemText_ = LoadStr(strCameraTreeSystem);
  portAvailableText_ = LoadStr(strPortAvailable);
  portNotAvailableText_ = LoadStr(strPortNotAvailable);
  TScCustomTreeView& tree = CameraSettingTreeView->State();
  // Dropped before the nodes go, so that SystemControlButtonClick is not left with a pointer to a
  // removed node.
  selectedNode_ = nullptr;
  tree.Clear();
  auto node = [&tree](TTreeNode* parent, const QString& text) { return tree.AddChild(parent, text.toStdString()); };
  // The nesting is used later: SystemControlButtonClick takes the chosen node as the type and its
  // parent as the brand, so Tx1500 under BBV is stored as brand BBV, type Tx1500.
  TTreeNode* comm = node(nullptr, communicationText_);
  node(comm, QStringLiteral("RS-232"));
  TTreeNode* system = node(nullptr, systemText_);
  TTreeNode* bbv = node(system, QStringLiteral("BBV"));
  node(bbv, QStringLiteral("Tx1500"));
  TTreeNode* visca = node(system, QStringLiteral("VISCA"));
  node(visca, LoadStr(strCameraTreeGeneric));
  for (TTreeNode* parent : {comm, system, bbv, visca}) parent->Expand();

  // The VISCA page's values.
  VISCAPanSpeedScSpinEdit->SetValue(ReadRegistryInteger("VISCAPanSpeed", 9));
  VISCATiltSpeedScSpinEdit->SetValue(ReadRegistryInteger("VISCATiltSpeed", 7));
  CameraToNeutralTimeoutScSpinEdit->SetValue(ReadRegistryInteger("VISCAToNeutralTimeout", 3));
  // A stored mode the window does not know leaves no mode chosen.
  const int mode = ReadRegistryInteger("VISCACameraMode", 0);
  // With the three modes of this group the indices 0 to 2 are accepted, and a stored 3 or -4
  // becomes -1.
  VISCACameraUseRadioGroupBox->SetItemIndex(mode >= 0 && mode < VISCACameraUseRadioGroupBox->ButtonCount() ? mode : -1);
  SetCameraCount(0);
  // Called directly, so the page takes its no-camera state even if setting 0 over 0 raises no
  // change.
  VISCANumberOfCamerasLabelScNumericEditChange();

  ComPortScSpinEdit->SetValue(ReadRegistryInteger("CameraCommunicationRS232Port", 2));
  filling_ = false;
  // Called by hand with filling_ down, so the port shown, the default 2 included, is written to
  // the registry, and the status text is set even if SetValue raised no change.
  ComPortScSpinEditChange();
  filling_ = true;
  // The four values are list indices. With nothing stored they choose 9600, 8 data bits, 2 stop
  // bits and parity N.
  CommRS232SpeedComboBox->SetItemIndex(ReadRegistryInteger("CameraCommunicationRS232Speed", 4));
  CommRS232BitsComboBox->SetItemIndex(ReadRegistryInteger("CameraCommunicationRS232Wordlength", 1));
  CommRS232StopBitsComboBox->SetItemIndex(ReadRegistryInteger("CameraCommunicationRS232Stopbits", 1));
  CommRS232ParityComboBox->SetItemIndex(ReadRegistryInteger("CameraCommunicationRS232Parity", 0));
  selectedBrand_ = QString::fromStdString(ReadRegistryString("SelectedCameraSystemBrand", ""));
  selectedType_ = QString::fromStdString(ReadRegistryString("SelectedCameraSystemType", ""));
  ShowActiveSystem();
  // No tree node has been picked at this point, so the button starts in its disabling role and is
  // greyed when no system is active.
  UpdateSystemControlButton(false);
  filling_ = false;
  tracker_.SetSettings(CurrentSettings());
}

// Gives -1 while no mode is chosen, so callers that store the mode have to test for it.
int TCameraSettingForm::UsageMode() const { return VISCACameraUseRadioGroupBox->ItemIndex(); }

// The count has no member of its own: the read-only edit holds it, and the other methods read it
// back through here.
int TCameraSettingForm::CameraCount() const {
  return static_cast<int>(VISCANumberOfCamerasLabelScNumericEdit->IntegerValue());
}

// Gathers the settings from the controls and not from the registry, so it gives what the window
// shows even while registry writes are held back. Brand and type come from the members, as no edit
// control holds them.
CameraSystemSettings TCameraSettingForm::CurrentSettings() const {
  CameraSystemSettings s;
  s.brand = selectedBrand_.toStdString();
  s.type = selectedType_.toStdString();
  s.port = ValueOf(ComPortScSpinEdit);
  s.speed = CommRS232SpeedComboBox->ItemIndex();
  s.dataBits = CommRS232BitsComboBox->ItemIndex();
  s.stopBits = CommRS232StopBitsComboBox->ItemIndex();
  s.parity = CommRS232ParityComboBox->ItemIndex();
  s.panSpeed = ValueOf(VISCAPanSpeedScSpinEdit);
  s.tiltSpeed = ValueOf(VISCATiltSpeedScSpinEdit);
  s.neutralTimeout = ValueOf(CameraToNeutralTimeoutScSpinEdit);
  s.mode = UsageMode();
  return s.Limited();
}

// Hands over the settings first and then starts the tracker with positions read afresh from the
// tables, so edits made since the last start count. Unit positions need a seating source in the
// setup and stay empty without one.
void TCameraSettingForm::StartCameraSystem() {
  tracker_.SetSettings(CurrentSettings());
  CameraTrackingData data;
  try {
    // The loads run in this order and the first failure skips the rest: if the telemetry table
    // throws, the preset positions already read are still passed to the tracker.
    data.presetPositions = LoadPresetPositions(Dm2().VISCAPresetTable);
    data.telemetryPositions = LoadTelemetryPositions(Dm2().CameraPresetTable);
    if (setup_.seating) data.unitPositions = LoadUnitPositions(*setup_.seating);
  } catch (const std::exception&) {
    // A table that cannot be read gives no positions: the cameras stay where they are.
  }
  tracker_.StartCameraSystem(data);
}

void TCameraSettingForm::StopCameraSystem() { tracker_.StopCameraSystem(); }

// Notes what it needs and then passes the event on to Form::eventFilter, whose result is returned,
// so a press still goes its normal way. A press comes before its click, which is why the steps
// noted here are ready when the click handler runs.
bool TCameraSettingForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Hide && watched == RS232TabSheet) {
    RS232TabSheetHide();
  } else if (event->type() == QEvent::MouseButtonPress) {
    // The cast holds because this branch is reached only for a mouse button press.
    const Qt::KeyboardModifiers modifiers = static_cast<QMouseEvent*>(event)->modifiers();
    const Button* moves[] = {VISCACamMoveUpButton, VISCACamMoveDownButton, VISCACamMoveLeftButton,
                             VISCACamMoveRightButton};
    for (int d = 0; d < 4; ++d)
      if (watched == moves[d]) VISCACamMoveMouseDown(d, modifiers);
    if (watched == VISCACamMoveInButton) VISCACamZoomMouseDown(true, modifiers);
    if (watched == VISCACamMoveOutButton) VISCACamZoomMouseDown(false, modifiers);
    for (int n = 1; n <= VISCA_MAX_CAMERAS; ++n)
      if (watched == VISCACamProgButtons[static_cast<std::size_t>(n - 1)]) VISCACamProg2ButtonMouseDown(n, modifiers);
  }
  return Form::eventFilter(watched, event);
}

// ---- frame, tree and selection

void TCameraSettingForm::FormShow() {
  // The link was closed with the window, so an earlier count no longer holds; the camera buttons
  // stay off until a new bus start reports one.
  SetCameraCount(0);
  tracker_.ResetCameraSlots();
}

// Gives back what the open window held: the menu mark, the page's link with its port, and a
// pending store. The tracker is not touched, so closing the window does not stop the camera
// system.
void TCameraSettingForm::FormClose() {
  if (setup_.uncheckMenu) setup_.uncheckMenu();
  CloseOwnLink();
  // A store still waiting for its answer ends with the window: no answer
  // arriving later is written into a row the operator no longer sees.
  programmingCamera_ = 0;
  try {
    // A failing flush is swallowed, so that it cannot keep the window from closing.
    if (Presets().Active()) Presets().FlushBuffers();
  } catch (const std::exception&) {
  }
}

// Closes the port, tells the thread to end and then destroys the link, in that order. Without a
// link it does nothing, so repeated calls do no harm. Once ownLink_ is null,
// HandleVISCACameraEvent ignores an event that still arrives.
void TCameraSettingForm::CloseOwnLink() {
  if (!ownLink_) return;
  ownLink_->OpenPort(false, true);
  ownLink_->Terminate();
  ownLink_.reset();
}

// Called from the destructor, while the window still has its position; InitializeWindow reads both
// values back when the form is next built.
void TCameraSettingForm::FormDestroy() {
  if (!SettingsRegistry) return;
  SettingsRegistry->WriteInteger("CameraSettingsFormLeft", x());
  SettingsRegistry->WriteInteger("CameraSettingsFormTop", y());
}

// Finds the page by the node's text, and the first match wins. Just the two leaf systems, Tx1500
// and the generic VISCA one, can be selected as the camera system. A text that matches nothing
// keeps the current page, but its node still becomes the selected one.
void TCameraSettingForm::CameraSettingTreeViewChange(TTreeNode* node) {
  // With no node selected, the page and the button stay as they are.
  if (!node) return;
  const QString text = QString::fromStdString(node->Text());
  TabSheet* page = nullptr;
  bool selectable = false;
  if (text == communicationText_) {
    page = CommTabSheet;
  } else if (text == QStringLiteral("RS-232")) {
    page = RS232TabSheet;
  } else if (text == systemText_) {
    page = SystemTabSheet;
  } else if (text == QStringLiteral("BBV")) {
    page = SystemBBVTabSheet;
  } else if (text == QStringLiteral("Tx1500")) {
    page = SystemBBVTX1500TabSheet;
    selectable = true;
  } else if (text == QStringLiteral("VISCA")) {
    page = SystemVISCATabSheet;
  } else if (text == LoadStr(strCameraTreeGeneric)) {
    page = SystemVISCAGenericTabSheet;
    selectable = true;
  }
  if (page) CamerControlPageControl->SetActivePage(page);
  selectedNode_ = node;
  UpdateSystemControlButton(selectable);
}

// Keeps the button's role in its Tag: 1 selects the chosen node's system, 0 clears the active one.
// It starts from role 0 and enabled. A running conference then locks the button, whatever node is
// chosen; a selectable node switches it to role 1; and with no active system there is nothing to
// disable, so the button is greyed.
void TCameraSettingForm::UpdateSystemControlButton(bool selectable) {
  SystemControlButton->SetCaption(LoadStr(strCameraSystemDisable));
  SystemControlButton->setProperty("Tag", 0);
  SystemControlButton->setEnabled(true);
  if (setup_.conferenceRunning && setup_.conferenceRunning()) {
    SystemControlButton->setEnabled(false);
  } else if (selectable) {
    SystemControlButton->SetCaption(LoadStr(strCameraSystemSelect));
    SystemControlButton->setProperty("Tag", 1);
  } else if (ActiveSystemNameLabel->Caption().isEmpty()) {
    SystemControlButton->setEnabled(false);
  }
}

// Acts on the role in the Tag. Brand and type are written even when empty, so a disabled system is
// still off when the form is next built. Afterwards the button is back in role 0, so a second
// click clears the system just selected.
void TCameraSettingForm::SystemControlButtonClick() {
  if (SystemControlButton->property("Tag").toInt() == 1 && selectedNode_) {
    selectedType_ = QString::fromStdString(selectedNode_->Text());
    selectedBrand_ = selectedNode_->Parent() ? QString::fromStdString(selectedNode_->Parent()->Text()) : QString();
  } else {
    selectedType_.clear();
    selectedBrand_.clear();
  }
  WriteString("SelectedCameraSystemBrand", selectedBrand_);
  WriteString("SelectedCameraSystemType", selectedType_);
  ShowActiveSystem();
  UpdateSystemControlButton(false);
}

// Needs both parts: with brand or type empty the label is blank. UpdateSystemControlButton takes a
// blank label to mean that no system is active, so this has to run before it.
void TCameraSettingForm::ShowActiveSystem() {
  ActiveSystemNameLabel->SetCaption(selectedBrand_.isEmpty() || selectedType_.isEmpty()
                                        ? QString()
                                        : selectedBrand_ + QStringLiteral(", ") + selectedType_);
}

// ---- serial page

void TCameraSettingForm::ComPortScSpinEditChange() {
  const int port = ValueOf(ComPortScSpinEdit);
  WriteInteger("CameraCommunicationRS232Port", port);
  // Tests the port by really opening it, and closes it right away so that a camera link can take
  // it afterwards.
  SerialPort probe;
  SerialLineSettings line;
  line.exclusive = true;  // not shared: a port a camera link holds is not available
  const bool available = probe.Open(port, line);
  probe.Close();
  // The text tells how the port was at this moment; it is not refreshed until this method runs
  // again.
  CommRS232StatusLabel->SetCaption(available ? portAvailableText_ : portNotAvailableText_);
  SetLabelColour(CommRS232StatusLabel, available ? QColor(0, 128, 0) : QColor(255, 0, 0));
}

// This handler and the three after it store the list index and leave the tracker alone. The
// tracker gets the line settings together when the sheet is hidden, so it does not see a
// half-changed line.
void TCameraSettingForm::CommRS232SpeedComboBoxChange() {
  WriteInteger("CameraCommunicationRS232Speed", CommRS232SpeedComboBox->ItemIndex());
}
void TCameraSettingForm::CommRS232BitsComboBoxChange() {
  WriteInteger("CameraCommunicationRS232Wordlength", CommRS232BitsComboBox->ItemIndex());
}
void TCameraSettingForm::CommRS232StopBitsComboBoxChange() {
  WriteInteger("CameraCommunicationRS232Stopbits", CommRS232StopBitsComboBox->ItemIndex());
}
void TCameraSettingForm::CommRS232ParityComboBoxChange() {
  WriteInteger("CameraCommunicationRS232Parity", CommRS232ParityComboBox->ItemIndex());
}

void TCameraSettingForm::RS232TabSheetHide() {
  // The telemetry link takes the new line at its next connect.
  tracker_.SetSettings(CurrentSettings());
}

// ---- VISCA page

void TCameraSettingForm::SetCameraCount(int count) { VISCANumberOfCamerasLabelScNumericEdit->SetIntegerValue(count); }

// Opens the page's link if there is none and lets it look for cameras. The count is cleared first,
// which keeps the camera buttons off until the address event brings a new count. A link that is
// open and has not failed is used again.
void TCameraSettingForm::StartVISCABusButtonClick() {
  SetCameraCount(0);
  // A line that failed under the page's link is opened again by a new one.
  if (ownLink_ && ownLink_->LineFailed()) CloseOwnLink();
  if (!ownLink_) {
    // A copy, so that this form can be entered as the receiver of events without changing setup_.
    VISCALinkSetup setup = setup_.ownLink;
    setup.events = this;
    ownLink_ = std::make_unique<viscacamcont>(false, setup);
    // The port number is given before the open. A link that is already running is not told of a
    // later change on the serial page; it takes effect when a new link is made.
    ownLink_->SetPort(ValueOf(ComPortScSpinEdit));
    if (!ownLink_->OpenPort(true, true)) {
      // A link whose port did not open is dropped, so the next click starts with a new one.
      ownLink_.reset();
      formkit::MessageBox(LoadStr(strCameraSystemFailedToStart), MSGBOX_ICON_INFORMATION);
      return;
    }
  }
  // A bus start ends a store still waiting for its answer.
  programmingCamera_ = 0;
  ownLink_->InitializeBus();
  // Keeps events running for 250 ms before the click returns, so that an answer from the bus can
  // be handled meanwhile. The predicate ends the wait; the 1250 ms bound is a ceiling well above
  // it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  WaitProcessingEvents([&] { return std::chrono::steady_clock::now() >= until; }, nullptr,
                       std::chrono::milliseconds(1250));
}

// Brings the page into line with the count. With 3 cameras the numbers 1 to 3 turn green and their
// P buttons are enabled, while higher numbers are black and their buttons off. It ends with
// ShowCurrentPosition, because the G buttons depend on the count as well.
void TCameraSettingForm::VISCANumberOfCamerasLabelScNumericEditChange() {
  const int count = CameraCount();
  for (int n = 1; n <= VISCA_MAX_CAMERAS; ++n) {
    Label* label = VISCACamProgLabels[static_cast<std::size_t>(n - 1)];
    QFont f = label->font();
    // Takes the chosen-camera mark off; VISCACurrentCamScSpinEditChange puts it back further down
    // when there are cameras.
    f.setBold(false);
    f.setUnderline(false);
    label->setFont(f);
    SetLabelColour(label, n <= count ? QColor(0, 128, 0) : QColor(0, 0, 0));
    VISCACamProgButtons[static_cast<std::size_t>(n - 1)]->setEnabled(n <= count);
  }
  Button* moves[] = {VISCACamMoveUpButton,    VISCACamMoveDownButton, VISCACamMoveLeftButton,
                     VISCACamMoveRightButton, VISCACamMoveInButton,   VISCACamMoveOutButton};
  TScCustomSpinEdit& camera = VISCACurrentCamScSpinEdit->State();
  if (count > 0) {
    VISCACurrentCamScSpinEdit->setEnabled(true);
    // The maximum goes up before the minimum. For 3 cameras the range 0 to 0 becomes 0 to 3 and
    // then 1 to 3; the other way round the minimum would pass the maximum for a moment.
    camera.SetMax(count);
    camera.SetMin(1);
    camera.SetValue(1);
    // Called directly, since setting 1 over 1 may raise no change and the labels have just lost
    // their mark.
    VISCACurrentCamScSpinEditChange();
  } else {
    // The reverse order: the minimum drops to 0 first, so that the value 0 is within the range,
    // and then the maximum closes it. From 1 to 3 the range becomes 0 to 3 and then 0 to 0.
    camera.SetMin(0);
    camera.SetValue(0);
    camera.SetMax(0);
    VISCACurrentCamScSpinEdit->setEnabled(false);
  }
  for (Button* b : moves) b->setEnabled(count > 0);
  ShowCurrentPosition();
}

// Shows the current row of the preset table and enables the G button of each camera programmed in
// it. The G buttons are switched off first, so the early returns for a closed or empty table and
// for a count of zero leave them off.
void TCameraSettingForm::ShowCurrentPosition() {
  for (Button* b : VISCACamGoButtons) b->setEnabled(false);
  Table& t = Presets();
  if (!t.Active() || t.IsEmpty()) {
    VISCACurrentPositionScEdit->SetText(std::string());
    return;
  }
  const int position = t.FieldByName("VISCAPosition").toInt();
  // The positions -1 and 0 are special and are shown as words; other positions show their number.
  const QString shown = position == -1  ? LoadStr(strVISCAVoting)
                        : position == 0 ? LoadStr(strVISCANeutral)
                                        : QString::number(position);
  VISCACurrentPositionScEdit->SetText(shown.toStdString());
  if (CameraCount() <= 0) return;
  // The row's flag decides, whatever the count found on the bus.
  for (int n = 1; n <= VISCA_MAX_CAMERAS; ++n)
    if (t.FieldByName(VISCAFieldName(n, "Programmed")).toInt() != 0)
      VISCACamGoButtons[static_cast<std::size_t>(n - 1)]->setEnabled(true);
}

// The table's current row is the chosen position, and the page keeps no copy of it. Stepping
// therefore moves the table and then redraws from it.
void TCameraSettingForm::VISCACurrentPositionUpDown1xChangingEx(bool up) {
  if (up)
    Dm2().MoveVISCAPresetForward(1);
  else
    Dm2().MoveVISCAPresetBack(1);
  ShowCurrentPosition();
}

void TCameraSettingForm::VISCACurrentPositionUpDown5xChangingEx(bool up) {
  if (up)
    Dm2().MoveVISCAPresetForward(5);
  else
    Dm2().MoveVISCAPresetBack(5);
  ShowCurrentPosition();
}

// Adds a row for the position chosen in the dialog, unless the table has one. Accepted are -1, 0
// and 1 up to CAMERA_POSITION_LAST; other numbers get a message and change nothing.
void TCameraSettingForm::VISCANewPositionButtonClick() {
  if (PositionDialog->ShowModal() != 1) return;
  const int position = PositionDialog->ChosenPosition();
  if (position != -1 && position != 0 && (position < 1 || position > static_cast<int>(CAMERA_POSITION_LAST))) {
    formkit::MessageBox(LoadStr(strVISCAInvalidPosition), MSGBOX_ICON_STOP);
    return;
  }
  Table& t = Presets();
  // A position that is already there is not inserted again, so the camera values stored for it are
  // kept.
  if (!Dm2().LocateVISCAPosition(position, true)) {
    t.Insert();
    t.SetFieldValue("VISCAPosition", position);
    // A new row starts with no camera programmed, which keeps its G buttons off until a position
    // has been stored.
    for (int n = 1; n <= VISCA_MAX_CAMERAS; ++n) t.SetFieldValue(VISCAFieldName(n, "Programmed"), 0);
    t.Post();
  }
  ShowCurrentPosition();
}

void TCameraSettingForm::VISCADeletePositionButtonClick() {
  Table& t = Presets();
  if (!t.Active() || t.IsEmpty()) return;
  // Only the answer 1 goes on to the delete. The row takes the stored values of its cameras with
  // it, not just those of the chosen one.
  if (formkit::MessageBox(LoadStr(strVISCAErasePosition), MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_OK_CANCEL, 1) != 1)
    return;
  t.Delete();
  ShowCurrentPosition();
}

// Marks the chosen camera's number in bold and underlined. At 0, the value for no cameras, no
// label matches, so the marks are just removed.
void TCameraSettingForm::VISCACurrentCamScSpinEditChange() {
  const int camera = ValueOf(VISCACurrentCamScSpinEdit);
  for (int n = 1; n <= VISCA_MAX_CAMERAS; ++n) {
    Label* label = VISCACamProgLabels[static_cast<std::size_t>(n - 1)];
    QFont f = label->font();
    f.setBold(n == camera);
    f.setUnderline(n == camera);
    label->setFont(f);
  }
}

// Brings the chosen camera back to its starting view: the home position and zoom 0. The two are
// separate commands.
void TCameraSettingForm::VISCACurrentCamScSpinEditDblClick() {
  if (!ownLink_) return;
  const int camera = ValueOf(VISCACurrentCamScSpinEdit);
  ownLink_->Home(camera);
  ownLink_->ZoomDirect(camera, 0);
}

// The factors multiply: a plain press gives 1, Shift 10, Ctrl 100 and both together 1000. The step
// is kept for each direction, where VISCACamMoveClick finds it.
void TCameraSettingForm::VISCACamMoveMouseDown(int direction, Qt::KeyboardModifiers modifiers) {
  int step = 1;
  if (modifiers & Qt::ShiftModifier) step *= 10;
  if (modifiers & Qt::ControlModifier) step *= 100;
  moveSteps_[static_cast<std::size_t>(direction)] = step;
}

// Right and up count as positive, left and down as negative: a Shift press on left gives pan -10
// and tilt 0. The false goes with a step from where the camera stands; VISCACamGo1ButtonClick
// passes true with a stored position.
void TCameraSettingForm::VISCACamMoveClick(int direction) {
  if (!ownLink_) return;
  const int step = moveSteps_[static_cast<std::size_t>(direction)];
  const int pan = direction == 2 ? -step : direction == 3 ? step : 0;
  const int tilt = direction == 0 ? step : direction == 1 ? -step : 0;
  ownLink_->PanTiltDrive(ValueOf(VISCACurrentCamScSpinEdit), false, ValueOf(VISCAPanSpeedScSpinEdit),
                         ValueOf(VISCATiltSpeedScSpinEdit), static_cast<std::int16_t>(pan),
                         static_cast<std::int16_t>(tilt));
}

// Index 0 is for zooming in and 1 for zooming out, as VISCACamZoomClick reads them.
void TCameraSettingForm::VISCACamZoomMouseDown(bool in, Qt::KeyboardModifiers modifiers) {
  zoomFactors_[in ? 0 : 1] = (modifiers & Qt::ShiftModifier) ? 3 : 1;
}

// Sends a zoom target and not a step, worked out from the zoom the camera last reported.
// currentPositions_ therefore has to be filled by a zoom answer for the target to match the
// camera.
void TCameraSettingForm::VISCACamZoomClick(bool in) {
  if (!ownLink_) return;
  const int camera = ValueOf(VISCACurrentCamScSpinEdit);
  // The number is 0 while no camera has been found, and it is used as an array index below.
  if (camera < 1 || camera > VISCA_MAX_CAMERAS) return;
  // A click moves 25, or 75 with Shift. The max makes the step at least 25 even if the stored
  // factor is 0.
  const int step = 25 * std::max(1, zoomFactors_[in ? 0 : 1]);
  const int zoom = currentPositions_.cameras[static_cast<std::size_t>(camera - 1)].zoom;
  int target = 0;
  if (in) {
    // From 1000 a step of 25 would give 1025, so the click is dropped; the target is not cut down
    // to the limit.
    if (zoom + step > 1022) return;
    target = zoom + step;
  } else {
    // Zooming out does run to its end: 40 - 25 = 15 is not above 24 and becomes 0, while 60 - 25 =
    // 35 is used as it is.
    target = zoom - step > 24 ? zoom - step : 0;
  }
  // Both stay off until the next zoom answer, since a second click before it would start from an
  // outdated zoom. HandleVISCACameraEvent switches them on again.
  VISCACamMoveInButton->setEnabled(false);
  VISCACamMoveOutButton->setEnabled(false);
  ownLink_->ZoomDirect(camera, static_cast<std::int16_t>(target));
}

// Shift on the press turns the click that follows from a store into an erase.
void TCameraSettingForm::VISCACamProg2ButtonMouseDown(int camera, Qt::KeyboardModifiers modifiers) {
  progShift_[static_cast<std::size_t>(camera - 1)] = (modifiers & Qt::ShiftModifier) != 0;
}

// Begins a store into the current preset row: it asks the camera for pan and tilt, and
// HandleVISCACameraEvent writes the row when the answer comes. One store runs at a time, and
// further clicks are ignored while it is pending. With Shift the camera's programmed mark is
// cleared instead, which needs no link.
void TCameraSettingForm::VISCACamProg1ButtonClick(int camera) {
  // A store whose camera has since timed out will never be answered.
  if (programmingCamera_ != 0 && (!ownLink_ || !ownLink_->CameraEnabled(programmingCamera_))) programmingCamera_ = 0;
  if (programmingCamera_ != 0) return;
  // Set before the inquiry goes out, so that the answer finds a store waiting for it.
  programmingCamera_ = camera;
  if (progShift_[static_cast<std::size_t>(camera - 1)]) {
    Dm2().ClearVISCAPresetProgrammed(camera);
    programmingCamera_ = 0;
    ShowCurrentPosition();
    return;
  }
  // No link or a refused inquiry never answers: nothing stays pending then.
  if (!ownLink_ || !ownLink_->InquirePanTiltPosition(camera)) programmingCamera_ = 0;
}

// Sends the camera to the values stored for it in the preset table, at the pan and tilt speeds set
// on the page. Unlike a store it waits for no answer, so clicks on several cameras can follow each
// other at once.
void TCameraSettingForm::VISCACamGo1ButtonClick(int camera) {
  if (!ownLink_) return;
  std::uint16_t zoom = 0;
  std::int16_t pan = 0, tilt = 0;
  Dm2().ReadVISCAPreset(camera, zoom, pan, tilt);
  ownLink_->PanTiltDrive(camera, true, ValueOf(VISCAPanSpeedScSpinEdit), ValueOf(VISCATiltSpeedScSpinEdit), pan, tilt);
  ownLink_->ZoomDirect(camera, static_cast<std::int16_t>(zoom));
}

// Speeds, like the neutral time-out and the usage mode below, go to the tracker with each change
// and do not wait for the page to be left. While filling_ is set they are held back.
void TCameraSettingForm::VISCAPanSpeedScSpinEditChange() {
  WriteInteger("VISCAPanSpeed", ValueOf(VISCAPanSpeedScSpinEdit));
  if (!filling_) tracker_.SetSettings(CurrentSettings());
}
void TCameraSettingForm::VISCATiltSpeedScSpinEditChange() {
  WriteInteger("VISCATiltSpeed", ValueOf(VISCATiltSpeedScSpinEdit));
  if (!filling_) tracker_.SetSettings(CurrentSettings());
}
void TCameraSettingForm::CameraToNeutralTimeoutScSpinEditChange() {
  WriteInteger("VISCAToNeutralTimeout", ValueOf(CameraToNeutralTimeoutScSpinEdit));
  if (!filling_) tracker_.SetSettings(CurrentSettings());
}
// A mode of -1 is not written, so a stored mode this window does not know stays in the registry
// until the operator picks one.
void TCameraSettingForm::VISCACameraUseRadioGroupBoxClick() {
  const int mode = UsageMode();
  if (mode >= 0) WriteInteger("VISCACameraMode", mode);
  if (!filling_) tracker_.SetSettings(CurrentSettings());
}

// Takes the events of the page's link. For an inquiry, value 0 means a good answer, and the data
// is then fetched from the reply slot; for a completion, value carries the camera number. The
// order after a bus start is the count first, then the inquiries that fill currentPositions_.
void TCameraSettingForm::HandleVISCACameraEvent(std::int32_t type, std::int32_t value) {
  if (!ownLink_) return;
  switch (type) {
    case VISCA_EVENT_ADDRESS_SET: {
      SetCameraCount(ownLink_->GetNumberOfCameras());
      // Positions from before the bus start are dropped, as a number may now belong to a different
      // camera; the inquiries below fetch new ones.
      currentPositions_ = viscapreset{};
      if (isVisible()) {
        for (int n = 1; n <= CameraCount(); ++n) {
          ownLink_->InquireZoomPosition(n);
          ownLink_->InquirePanTiltPosition(n);
        }
      }
      break;
    }
    case VISCA_EVENT_COMPLETION:
      // The camera number sits above the low byte: 512 / 256 is camera 2. The zoom is asked for
      // after each completed command because the command may have changed it, and the answer also
      // brings the zoom buttons back.
      if (isVisible()) ownLink_->InquireZoomPosition(value / 256);
      break;
    case VISCA_CMD_ZOOM_INQUIRY: {
      const visca_reply slot = ownLink_->ReplySlot(VISCA_CMD_ZOOM_INQUIRY);
      // An error answer (or a short one) names no zoom: nothing is read.
      if (value == 0 && slot.length >= 4 && slot.camera >= 1 && slot.camera <= VISCA_MAX_CAMERAS)
        currentPositions_.cameras[static_cast<std::size_t>(slot.camera - 1)].zoom =
            UnpackVISCAPosition(slot.data.data());
      // Done after an error answer too; otherwise the buttons that VISCACamZoomClick switched off
      // would stay off.
      VISCACamMoveInButton->setEnabled(CameraCount() > 0);
      VISCACamMoveOutButton->setEnabled(CameraCount() > 0);
      break;
    }
    case VISCA_CMD_PAN_TILT_INQUIRY: {
      const visca_reply slot = ownLink_->ReplySlot(VISCA_CMD_PAN_TILT_INQUIRY);
      // Eight bytes are needed, four for pan and four for tilt. The camera number is checked
      // because it becomes an array index.
      const bool answer = value == 0 && slot.length >= 8 && slot.camera >= 1 && slot.camera <= VISCA_MAX_CAMERAS;
      if (answer) {
        viscapreset::camera& c = currentPositions_.cameras[static_cast<std::size_t>(slot.camera - 1)];
        // The cast brings back the sign: the bytes 0F 0F 09 0C unpack to 0xFF9C, which is -100.
        c.pan = static_cast<std::int16_t>(UnpackVISCAPosition(slot.data.data()));
        c.tilt = static_cast<std::int16_t>(UnpackVISCAPosition(slot.data.data() + 4));
      }
      // The same answers arrive after a bus start with no store waiting; those just refresh
      // currentPositions_.
      if (programmingCamera_ > 0) {
        // Only the answer of the camera asked is stored; an error answer ends the store.
        if (answer && slot.camera == programmingCamera_) {
          const viscapreset::camera& c = currentPositions_.cameras[static_cast<std::size_t>(slot.camera - 1)];
          // The zoom stored is the one from the last zoom answer, since a store asks the camera
          // for pan and tilt alone.
          Dm2().StoreVISCAPreset(slot.camera, c.zoom, c.pan, c.tilt);
          programmingCamera_ = 0;
          ShowCurrentPosition();
        } else if (!answer) {
          programmingCamera_ = 0;
        }
      }
      break;
    }
    default: break;
  }
}

}  // namespace vandrel
