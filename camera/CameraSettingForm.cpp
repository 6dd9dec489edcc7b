#include "camera/CameraSettingForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTabBar>

#include "camera/CameraTrackingSources.h"
#include "database/DataModule2.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "platform/forms/FormKit.h"
#include "platform/os/DialogService.h"
#include "platform/os/SerialPort.h"
#include "platform/tables/Table.h"

namespace vandrel {

TCameraSettingForm* CameraSettingForm = nullptr;

namespace {

constexpr int kDesignedLeft = 1293;
constexpr int kDesignedTop = 158;
constexpr const char* kCameraNames[] = {"1", "2", "3", "4", "5", "6", "7"};

QSpinBox* SpinEdit(QWidget* parent, const char* name, int low, int high) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QString::fromLatin1(name));
  spin->setRange(low, high);
  return spin;
}

void SetLabelColour(Label* label, const QColor& colour) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, colour);
  label->setPalette(p);
  label->update();
}

// A packed position (one nibble in the low half of each byte), most significant first.
std::uint16_t UnpackVISCAPosition(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(((bytes[0] & 0x0F) << 12) | ((bytes[1] & 0x0F) << 8) | ((bytes[2] & 0x0F) << 4) |
                                    (bytes[3] & 0x0F));
}

}  // namespace

PositionUpDown::PositionUpDown(QWidget* parent, const QString& name, const QString& caption) : QWidget(parent) {
  setObjectName(name);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  UpButton = new QToolButton(this);
  UpButton->setObjectName(name + QStringLiteral("Up"));
  UpButton->setArrowType(Qt::UpArrow);
  DownButton = new QToolButton(this);
  DownButton->setObjectName(name + QStringLiteral("Down"));
  DownButton->setArrowType(Qt::DownArrow);
  auto* text = new QLabel(caption, this);
  layout->addWidget(DownButton);
  layout->addWidget(UpButton);
  layout->addWidget(text);
  QObject::connect(UpButton, &QToolButton::clicked, this, [this] {
    if (OnChanging) OnChanging(true);
  });
  QObject::connect(DownButton, &QToolButton::clicked, this, [this] {
    if (OnChanging) OnChanging(false);
  });
}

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

TCameraSettingForm::~TCameraSettingForm() {
  if (CameraSettingForm == this) CameraSettingForm = nullptr;
  FormDestroy();
  CloseOwnLink();
  tracker_.StopCameraSystem();
}

TDM2& TCameraSettingForm::Dm2() const { return setup_.dm2 ? *setup_.dm2 : *DM2; }
Table& TCameraSettingForm::Presets() const { return Dm2().VISCAPresetTable; }

void TCameraSettingForm::WriteInteger(const char* name, int value) {
  if (!filling_ && SettingsRegistry) SettingsRegistry->WriteInteger(name, value);
}

void TCameraSettingForm::WriteString(const char* name, const QString& value) {
  if (SettingsRegistry) SettingsRegistry->WriteString(name, value.toStdString());
}

void TCameraSettingForm::BuildTree() {
  CameraSettingTreeView = new QTreeWidget(this);
  CameraSettingTreeView->setObjectName(QStringLiteral("CameraSettingTreeView"));
  CameraSettingTreeView->setHeaderHidden(true);
  CameraSettingTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  CameraSettingTreeView->setGeometry(4, 4, 110, 270);
  QObject::connect(CameraSettingTreeView, &QTreeWidget::currentItemChanged, this,
                   [this](QTreeWidgetItem* node, QTreeWidgetItem*) { CameraSettingTreeViewChange(node); });

  CamerControlPageControl = new PageControl(this, QStringLiteral("CamerControlPageControl"));
  CamerControlPageControl->setGeometry(118, 4, 229, 270);
  // Only the tree switches pages.
  CamerControlPageControl->tabBar()->hide();

  ActiveSystemLabel = formkit::MakeLabel(this, "ActiveSystemLabel", LoadStr(strSelectedSystem), 8, 290);
  ActiveSystemNameLabel = formkit::MakeLabel(this, "ActiveSystemNameLabel", QString(), 8, 290);
  SystemControlButton = formkit::MakeButton(this, QStringLiteral("SystemControlButton"),
                                            LoadStr(strCameraSystemDisable), 266, 284, 75, 25);
  SystemControlButton->OnClick = [this](QObject*) { SystemControlButtonClick(); };
}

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
  ComPortScSpinEdit->setGeometry(40, 34, 50, 22);
  CommRS232StatusLabel = formkit::MakeLabel(RS232TabSheet, "CommRS232StatusLabel", QString(), 100, 38);
  auto combo = [this](const char* name, const QStringList& items, int y) {
    auto* c = new ComboBox(RS232TabSheet, QString::fromLatin1(name));
    c->SetItems(items);
    c->setGeometry(40, y, 70, 22);
    return c;
  };
  CommRS232SpeedComboBox = combo("CommRS232SpeedComboBox", {"600", "1200", "2400", "4800", "9600"}, 64);
  CommRS232BitsComboBox = combo("CommRS232BitsComboBox", {"7", "8"}, 92);
  CommRS232StopBitsComboBox = combo("CommRS232StopBitsComboBox", {"1", "2"}, 120);
  CommRS232ParityComboBox = combo("CommRS232ParityComboBox", {"N", "E", "O"}, 148);
  QObject::connect(ComPortScSpinEdit, &QSpinBox::valueChanged, this, [this](int) { ComPortScSpinEditChange(); });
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
  SystemBBVTX1500DBGrid = new QTableView(SystemBBVTX1500TabSheet);
  SystemBBVTX1500DBGrid->setObjectName(QStringLiteral("SystemBBVTX1500DBGrid"));
  SystemBBVTX1500DBGrid->setGeometry(8, 28, 205, 220);
  SystemBBVTX1500DBGrid->installEventFilter(this);
  SystemVISCAHeaderLabel =
      formkit::MakeLabel(SystemVISCATabSheet, "SystemVISCAHeaderLabel", QStringLiteral("VISCA"), 8, 8);
  VISCATabInfoLabel = formkit::MakeLabel(SystemVISCATabSheet, "VISCATabInfoLabel", LoadStr(strCameraVISCAInfo), 8, 28);
  VISCATabInfoLabel->SetWrapWidth(205);
  RS232TabSheet->installEventFilter(this);
}

void TCameraSettingForm::BuildVISCAPage() {
  QWidget* p = SystemVISCAGenericTabSheet;
  VISCAGenericHeaderLabel =
      formkit::MakeLabel(p, "VISCAGenericHeaderLabel", QStringLiteral("VISCA, ") + LoadStr(strCameraTreeGeneric), 4, 2);
  VISCAGenericBusControlGroupBox =
      formkit::MakeGroup(p, "VISCAGenericBusControlGroupBox", LoadStr(strVISCABusControl), 2, 18, 110, 64);
  StartVISCABusButton = formkit::MakeButton(VISCAGenericBusControlGroupBox, QStringLiteral("StartVISCABusButton"),
                                            LoadStr(strVISCAUpdate), 6, 16, 60, 20);
  VISCANumberOfCamerasLabel =
      formkit::MakeLabel(VISCAGenericBusControlGroupBox, "VISCANumberOfCamerasLabel", LoadStr(strVISCACameras), 6, 42);
  VISCANumberOfCamerasLabelScNumericEdit =
      SpinEdit(VISCAGenericBusControlGroupBox, "VISCANumberOfCamerasLabelScNumericEdit", 0, VISCA_MAX_CAMERAS);
  VISCANumberOfCamerasLabelScNumericEdit->setReadOnly(true);
  VISCANumberOfCamerasLabelScNumericEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
  VISCANumberOfCamerasLabelScNumericEdit->setGeometry(60, 38, 40, 20);
  StartVISCABusButton->OnClick = [this](QObject*) { StartVISCABusButtonClick(); };
  QObject::connect(VISCANumberOfCamerasLabelScNumericEdit, &QSpinBox::valueChanged, this,
                   [this](int) { VISCANumberOfCamerasLabelScNumericEditChange(); });

  VISCATimerControlGroupBox =
      formkit::MakeGroup(p, "VISCATimerControlGroupBox", LoadStr(strVISCATimers), 116, 18, 108, 64);
  CameraToNeutralTimeoutLabel =
      formkit::MakeLabel(VISCATimerControlGroupBox, "CameraToNeutralTimeoutLabel", LoadStr(strVISCAToNeutral), 6, 20);
  CameraToNeutralTimeoutScSpinEdit = SpinEdit(VISCATimerControlGroupBox, "CameraToNeutralTimeoutScSpinEdit", 0, 10);
  CameraToNeutralTimeoutScSpinEdit->setGeometry(6, 38, 50, 20);
  QObject::connect(CameraToNeutralTimeoutScSpinEdit, &QSpinBox::valueChanged, this,
                   [this](int) { CameraToNeutralTimeoutScSpinEditChange(); });

  VISCAGenericCameraEditGroupBoxGroupBox =
      formkit::MakeGroup(p, "VISCAGenericCameraEditGroupBoxGroupBox", LoadStr(strVISCACameraEdit), 2, 84, 222, 130);
  QWidget* g = VISCAGenericCameraEditGroupBoxGroupBox;
  VISCACurrentPositionLabel = formkit::MakeLabel(g, "VISCACurrentPositionLabel", LoadStr(strVISCAPosition), 4, 18);
  VISCACurrentPositionScEdit = new Edit(g, QStringLiteral("VISCACurrentPositionScEdit"));
  VISCACurrentPositionScEdit->SetReadOnly(true);
  VISCACurrentPositionScEdit->setGeometry(50, 14, 50, 20);
  VISCACurrentPositionUpDown1x = new PositionUpDown(g, QStringLiteral("VISCACurrentPositionUpDown1x"), "1x");
  VISCACurrentPositionUpDown1x->setGeometry(102, 14, 52, 20);
  VISCACurrentPositionUpDown5x = new PositionUpDown(g, QStringLiteral("VISCACurrentPositionUpDown5x"), "5x");
  VISCACurrentPositionUpDown5x->setGeometry(156, 14, 52, 20);
  VISCACurrentPositionUpDown1x->OnChanging = [this](bool up) { VISCACurrentPositionUpDown1xChangingEx(up); };
  VISCACurrentPositionUpDown5x->OnChanging = [this](bool up) { VISCACurrentPositionUpDown5xChangingEx(up); };
  VISCANewPositionButton =
      formkit::MakeButton(g, QStringLiteral("VISCANewPositionButton"), LoadStr(strVISCANew), 4, 38, 44, 18);
  VISCADeletePositionButton =
      formkit::MakeButton(g, QStringLiteral("VISCADeletePositionButton"), LoadStr(strVISCAErase), 52, 38, 44, 18);
  VISCANewPositionButton->OnClick = [this](QObject*) { VISCANewPositionButtonClick(); };
  VISCADeletePositionButton->OnClick = [this](QObject*) { VISCADeletePositionButtonClick(); };
  for (int n = 1; n <= VISCA_MAX_CAMERAS; ++n) {
    const std::size_t i = static_cast<std::size_t>(n - 1);
    const QString number = QString::number(n);
    const int x = 100 + (n - 1) * 17;
    VISCACamProgLabels[i] = formkit::MakeLabel(g, "", number, x + 4, 38);
    VISCACamProgLabels[i]->setObjectName(QStringLiteral("VISCACamProg%1Label").arg(n));
    VISCACamProgButtons[i] = formkit::MakeButton(g, QStringLiteral("VISCACamProg%1Button").arg(n), "P", x, 52, 16, 16);
    VISCACamGoButtons[i] = formkit::MakeButton(g, QStringLiteral("VISCACamGo%1Button").arg(n), "G", x, 70, 16, 16);
    VISCACamProgButtons[i]->OnClick = [this, n](QObject*) { VISCACamProg1ButtonClick(n); };
    VISCACamGoButtons[i]->OnClick = [this, n](QObject*) { VISCACamGo1ButtonClick(n); };
    VISCACamProgButtons[i]->installEventFilter(this);
  }
  (void)kCameraNames;
  VISCACurrentCameraLabel = formkit::MakeLabel(g, "VISCACurrentCameraLabel", LoadStr(strVISCACamera), 4, 64);
  VISCACurrentCamScSpinEdit = SpinEdit(g, "VISCACurrentCamScSpinEdit", 0, 0);
  VISCACurrentCamScSpinEdit->setGeometry(50, 60, 44, 20);
  VISCACurrentCamScSpinEdit->installEventFilter(this);
  VISCACurrentCamScSpinEdit->findChild<QLineEdit*>()->installEventFilter(this);
  QObject::connect(VISCACurrentCamScSpinEdit, &QSpinBox::valueChanged, this,
                   [this](int) { VISCACurrentCamScSpinEditChange(); });
  const std::pair<const char*, int> moves[] = {
      {"VISCACamMoveUpButton", strVISCAUp},     {"VISCACamMoveDownButton", strVISCADown},
      {"VISCACamMoveLeftButton", strVISCALeft}, {"VISCACamMoveRightButton", strVISCARight},
      {"VISCACamMoveInButton", strVISCAIn},     {"VISCACamMoveOutButton", strVISCAOut}};
  Button* made[6];
  for (int i = 0; i < 6; ++i) {
    made[i] =
        formkit::MakeButton(g, QString::fromLatin1(moves[i].first), LoadStr(moves[i].second), 4 + i * 36, 90, 34, 18);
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
  VISCAPanSpeedLabel = formkit::MakeLabel(g, "VISCAPanSpeedLabel", LoadStr(strVISCAPanSpeed), 4, 112);
  VISCAPanSpeedScSpinEdit = SpinEdit(g, "VISCAPanSpeedScSpinEdit", 1, 18);
  VISCAPanSpeedScSpinEdit->setGeometry(54, 108, 44, 20);
  VISCATiltSpeedLabel = formkit::MakeLabel(g, "VISCATiltSpeedLabel", LoadStr(strVISCATiltSpeed), 104, 112);
  VISCATiltSpeedScSpinEdit = SpinEdit(g, "VISCATiltSpeedScSpinEdit", 1, 14);
  VISCATiltSpeedScSpinEdit->setGeometry(154, 108, 44, 20);
  QObject::connect(VISCAPanSpeedScSpinEdit, &QSpinBox::valueChanged, this,
                   [this](int) { VISCAPanSpeedScSpinEditChange(); });
  QObject::connect(VISCATiltSpeedScSpinEdit, &QSpinBox::valueChanged, this,
                   [this](int) { VISCATiltSpeedScSpinEditChange(); });

  VISCACameraUseRadioGroupBox =
      formkit::MakeGroup(p, "VISCACameraUseRadioGroupBox", LoadStr(strVISCACameraUsageMode), 2, 216, 222, 48);
  const int modes[] = {strVISCAModeExclusive, strVISCAModeMostRecent, strVISCAModeMaximize};
  for (int i = 0; i < 3; ++i) {
    auto* r = new RadioButton(VISCACameraUseRadioGroupBox, QStringLiteral("VISCACameraUseRadioGroupBoxItem%1").arg(i));
    r->SetCaption(LoadStr(modes[i]));
    // Exclusive and Maximize side by side, the longer text below them.
    const QRect places[] = {{6, 14, 106, 16}, {6, 30, 210, 16}, {118, 14, 100, 16}};
    r->setGeometry(places[i]);
    r->OnClick = [this](QObject*) { VISCACameraUseRadioGroupBoxClick(); };
    VISCACameraUseRadioButtons[static_cast<std::size_t>(i)] = r;
  }
}

void TCameraSettingForm::InitializeWindow() {
  filling_ = true;
  move(ReadRegistryInteger("CameraSettingsFormLeft", kDesignedLeft),
       ReadRegistryInteger("CameraSettingsFormTop", kDesignedTop));
  SetCaption(LoadStr(strCameraConfiguration));
  ActiveSystemNameLabel->move(ActiveSystemLabel->width() + 16, ActiveSystemNameLabel->y());

  // The telemetry grid's columns and their titles; a field of no title gets string 2.
  gridModel_ = std::make_unique<DatasetModel>(&Dm2().CameraPresetTable);
  gridModel_->SetColumns({"CameraPosition", "CameraNumber", "CameraPreset"});
  gridModel_->SetColumnTitle("CameraPosition", LoadStr(strCameraGridPosition));
  gridModel_->SetColumnTitle("CameraNumber", LoadStr(strCameraGridCamera));
  gridModel_->SetColumnTitle("CameraPreset", LoadStr(strCameraGridPreset));
  gridModel_->SetEditable(true);
  SystemBBVTX1500DBGrid->setModel(gridModel_.get());

  communicationText_ = LoadStr(strCameraTreeCommunication);
  systemText_ = LoadStr(strCameraTreeSystem);
  portAvailableText_ = LoadStr(strPortAvailable);
  portNotAvailableText_ = LoadStr(strPortNotAvailable);
  CameraSettingTreeView->clear();
  auto node = [](QTreeWidgetItem* parent, const QString& text) {
    auto* item = new QTreeWidgetItem(parent, QStringList{text});
    return item;
  };
  auto* comm = new QTreeWidgetItem(CameraSettingTreeView, QStringList{communicationText_});
  node(comm, QStringLiteral("RS-232"));
  auto* system = new QTreeWidgetItem(CameraSettingTreeView, QStringList{systemText_});
  node(node(system, QStringLiteral("BBV")), QStringLiteral("Tx1500"));
  node(node(system, QStringLiteral("VISCA")), LoadStr(strCameraTreeGeneric));
  CameraSettingTreeView->expandAll();

  // The VISCA page's values.
  VISCAPanSpeedScSpinEdit->setValue(ReadRegistryInteger("VISCAPanSpeed", 9));
  VISCATiltSpeedScSpinEdit->setValue(ReadRegistryInteger("VISCATiltSpeed", 7));
  CameraToNeutralTimeoutScSpinEdit->setValue(ReadRegistryInteger("VISCAToNeutralTimeout", 3));
  const int mode = ReadRegistryInteger("VISCACameraMode", 0);
  for (int i = 0; i < 3; ++i) VISCACameraUseRadioButtons[static_cast<std::size_t>(i)]->SetChecked(i == mode);
  SetCameraCount(0);
  VISCANumberOfCamerasLabelScNumericEditChange();

  ComPortScSpinEdit->setValue(ReadRegistryInteger("CameraCommunicationRS232Port", 2));
  filling_ = false;
  ComPortScSpinEditChange();
  filling_ = true;
  CommRS232SpeedComboBox->SetItemIndex(ReadRegistryInteger("CameraCommunicationRS232Speed", 4));
  CommRS232BitsComboBox->SetItemIndex(ReadRegistryInteger("CameraCommunicationRS232Wordlength", 1));
  CommRS232StopBitsComboBox->SetItemIndex(ReadRegistryInteger("CameraCommunicationRS232Stopbits", 1));
  CommRS232ParityComboBox->SetItemIndex(ReadRegistryInteger("CameraCommunicationRS232Parity", 0));
  selectedBrand_ = QString::fromStdString(ReadRegistryString("SelectedCameraSystemBrand", ""));
  selectedType_ = QString::fromStdString(ReadRegistryString("SelectedCameraSystemType", ""));
  ShowActiveSystem();
  UpdateSystemControlButton(false);
  filling_ = false;
  tracker_.SetSettings(CurrentSettings());
}

int TCameraSettingForm::UsageMode() const {
  for (int i = 0; i < 3; ++i)
    if (VISCACameraUseRadioButtons[static_cast<std::size_t>(i)]->Checked()) return i;
  return -1;
}

CameraSystemSettings TCameraSettingForm::CurrentSettings() const {
  CameraSystemSettings s;
  s.brand = selectedBrand_.toStdString();
  s.type = selectedType_.toStdString();
  s.port = ComPortScSpinEdit->value();
  s.speed = CommRS232SpeedComboBox->ItemIndex();
  s.dataBits = CommRS232BitsComboBox->ItemIndex();
  s.stopBits = CommRS232StopBitsComboBox->ItemIndex();
  s.parity = CommRS232ParityComboBox->ItemIndex();
  s.panSpeed = VISCAPanSpeedScSpinEdit->value();
  s.tiltSpeed = VISCATiltSpeedScSpinEdit->value();
  s.neutralTimeout = CameraToNeutralTimeoutScSpinEdit->value();
  s.mode = UsageMode();
  return s.Limited();
}

void TCameraSettingForm::StartCameraSystem() {
  tracker_.SetSettings(CurrentSettings());
  CameraTrackingData data;
  try {
    data.presetPositions = LoadPresetPositions(Dm2().VISCAPresetTable);
    data.telemetryPositions = LoadTelemetryPositions(Dm2().CameraPresetTable);
    if (setup_.seating) data.unitPositions = LoadUnitPositions(*setup_.seating);
  } catch (const std::exception&) {
    // A table that cannot be read gives no positions: the cameras stay where they are.
  }
  tracker_.StartCameraSystem(data);
}

void TCameraSettingForm::StopCameraSystem() { tracker_.StopCameraSystem(); }

bool TCameraSettingForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Hide && watched == RS232TabSheet) {
    RS232TabSheetHide();
  } else if (event->type() == QEvent::KeyPress && watched == SystemBBVTX1500DBGrid &&
             static_cast<QKeyEvent*>(event)->key() == Qt::Key_Insert) {
    // Insert adds a telemetry position row, as the data grid does; the
    // operator types its values into it.
    Table& presets = Dm2().CameraPresetTable;
    if (presets.Active()) {
      try {
        presets.Append();
        presets.Post();
        SystemBBVTX1500DBGrid->setCurrentIndex(gridModel_->index(gridModel_->rowCount() - 1, 0));
      } catch (const std::exception&) {
        presets.Cancel();
      }
    }
    return true;
  } else if (event->type() == QEvent::MouseButtonPress) {
    const Qt::KeyboardModifiers modifiers = static_cast<QMouseEvent*>(event)->modifiers();
    const Button* moves[] = {VISCACamMoveUpButton, VISCACamMoveDownButton, VISCACamMoveLeftButton,
                             VISCACamMoveRightButton};
    for (int d = 0; d < 4; ++d)
      if (watched == moves[d]) VISCACamMoveMouseDown(d, modifiers);
    if (watched == VISCACamMoveInButton) VISCACamZoomMouseDown(true, modifiers);
    if (watched == VISCACamMoveOutButton) VISCACamZoomMouseDown(false, modifiers);
    for (int n = 1; n <= VISCA_MAX_CAMERAS; ++n)
      if (watched == VISCACamProgButtons[static_cast<std::size_t>(n - 1)]) VISCACamProg2ButtonMouseDown(n, modifiers);
  } else if (event->type() == QEvent::MouseButtonDblClick &&
             (watched == VISCACurrentCamScSpinEdit || watched->parent() == VISCACurrentCamScSpinEdit)) {
    VISCACurrentCamScSpinEditDblClick();
    return true;
  } else if (event->type() == QEvent::KeyPress &&
             (watched == VISCACurrentCamScSpinEdit || watched->parent() == VISCACurrentCamScSpinEdit)) {
    // The camera number changes only by the arrow keys and the spin buttons.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down) return true;
  }
  return Form::eventFilter(watched, event);
}

// ---- frame, tree and selection

void TCameraSettingForm::FormShow() {
  SetCameraCount(0);
  tracker_.ResetCameraSlots();
}

void TCameraSettingForm::FormClose() {
  if (setup_.uncheckMenu) setup_.uncheckMenu();
  CloseOwnLink();
  // A store still waiting for its answer ends with the window: no answer
  // arriving later is written into a row the operator no longer sees.
  programmingCamera_ = 0;
  try {
    if (Presets().Active()) Presets().FlushBuffers();
  } catch (const std::exception&) {
  }
}

void TCameraSettingForm::CloseOwnLink() {
  if (!ownLink_) return;
  ownLink_->OpenPort(false, true);
  ownLink_->Terminate();
  ownLink_.reset();
}

void TCameraSettingForm::FormDestroy() {
  if (!SettingsRegistry) return;
  SettingsRegistry->WriteInteger("CameraSettingsFormLeft", x());
  SettingsRegistry->WriteInteger("CameraSettingsFormTop", y());
}

void TCameraSettingForm::CameraSettingTreeViewChange(QTreeWidgetItem* node) {
  if (!node) return;
  const QString text = node->text(0);
  const QString parent = node->parent() ? node->parent()->text(0) : QString();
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

void TCameraSettingForm::SystemControlButtonClick() {
  if (SystemControlButton->property("Tag").toInt() == 1 && selectedNode_) {
    selectedType_ = selectedNode_->text(0);
    selectedBrand_ = selectedNode_->parent() ? selectedNode_->parent()->text(0) : QString();
  } else {
    selectedType_.clear();
    selectedBrand_.clear();
  }
  WriteString("SelectedCameraSystemBrand", selectedBrand_);
  WriteString("SelectedCameraSystemType", selectedType_);
  ShowActiveSystem();
  UpdateSystemControlButton(false);
}

void TCameraSettingForm::ShowActiveSystem() {
  ActiveSystemNameLabel->SetCaption(selectedBrand_.isEmpty() || selectedType_.isEmpty()
                                        ? QString()
                                        : selectedBrand_ + QStringLiteral(", ") + selectedType_);
}

// ---- serial page

void TCameraSettingForm::ComPortScSpinEditChange() {
  WriteInteger("CameraCommunicationRS232Port", ComPortScSpinEdit->value());
  SerialPort probe;
  SerialLineSettings line;
  line.exclusive = true;  // not shared: a port a camera link holds is not available
  const bool available = probe.Open(ComPortScSpinEdit->value(), line);
  probe.Close();
  CommRS232StatusLabel->SetCaption(available ? portAvailableText_ : portNotAvailableText_);
  SetLabelColour(CommRS232StatusLabel, available ? QColor(0, 128, 0) : QColor(255, 0, 0));
}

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

void TCameraSettingForm::SetCameraCount(int count) { VISCANumberOfCamerasLabelScNumericEdit->setValue(count); }

void TCameraSettingForm::StartVISCABusButtonClick() {
  SetCameraCount(0);
  if (!ownLink_) {
    VISCALinkSetup setup = setup_.ownLink;
    setup.events = this;
    ownLink_ = std::make_unique<viscacamcont>(false, setup);
    ownLink_->SetPort(ComPortScSpinEdit->value());
    if (!ownLink_->OpenPort(true, true)) {
      ownLink_.reset();
      formkit::MessageBox(LoadStr(strCameraSystemFailedToStart), MSGBOX_ICON_INFORMATION);
      return;
    }
  }
  // A bus start ends a store still waiting for its answer.
  programmingCamera_ = 0;
  ownLink_->InitializeBus();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  WaitProcessingEvents([&] { return std::chrono::steady_clock::now() >= until; }, nullptr,
                       std::chrono::milliseconds(1250));
}

void TCameraSettingForm::VISCANumberOfCamerasLabelScNumericEditChange() {
  const int count = CameraCount();
  for (int n = 1; n <= VISCA_MAX_CAMERAS; ++n) {
    Label* label = VISCACamProgLabels[static_cast<std::size_t>(n - 1)];
    QFont f = label->font();
    f.setBold(false);
    f.setUnderline(false);
    label->setFont(f);
    SetLabelColour(label, n <= count ? QColor(0, 128, 0) : QColor(0, 0, 0));
    VISCACamProgButtons[static_cast<std::size_t>(n - 1)]->setEnabled(n <= count);
  }
  Button* moves[] = {VISCACamMoveUpButton,    VISCACamMoveDownButton, VISCACamMoveLeftButton,
                     VISCACamMoveRightButton, VISCACamMoveInButton,   VISCACamMoveOutButton};
  if (count > 0) {
    VISCACurrentCamScSpinEdit->setEnabled(true);
    VISCACurrentCamScSpinEdit->setRange(1, count);
    VISCACurrentCamScSpinEdit->setValue(1);
    VISCACurrentCamScSpinEditChange();
  } else {
    VISCACurrentCamScSpinEdit->setRange(0, 0);
    VISCACurrentCamScSpinEdit->setValue(0);
    VISCACurrentCamScSpinEdit->setEnabled(false);
  }
  for (Button* b : moves) b->setEnabled(count > 0);
  ShowCurrentPosition();
}

void TCameraSettingForm::ShowCurrentPosition() {
  for (Button* b : VISCACamGoButtons) b->setEnabled(false);
  Table& t = Presets();
  if (!t.Active() || t.IsEmpty()) {
    VISCACurrentPositionScEdit->SetText(QString());
    return;
  }
  const int position = t.FieldByName("VISCAPosition").toInt();
  VISCACurrentPositionScEdit->SetText(position == -1  ? LoadStr(strVISCAVoting)
                                      : position == 0 ? LoadStr(strVISCANeutral)
                                                      : QString::number(position));
  if (CameraCount() <= 0) return;
  // The row's flag decides, whatever the count found on the bus.
  for (int n = 1; n <= VISCA_MAX_CAMERAS; ++n)
    if (t.FieldByName(VISCAFieldName(n, "Programmed")).toInt() != 0)
      VISCACamGoButtons[static_cast<std::size_t>(n - 1)]->setEnabled(true);
}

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

void TCameraSettingForm::VISCANewPositionButtonClick() {
  if (PositionDialog->ShowModal() != 1) return;
  const int position = PositionDialog->ChosenPosition();
  if (position != -1 && position != 0 && (position < 1 || position > static_cast<int>(CAMERA_POSITION_LAST))) {
    formkit::MessageBox(LoadStr(strVISCAInvalidPosition), MSGBOX_ICON_STOP);
    return;
  }
  Table& t = Presets();
  if (!Dm2().LocateVISCAPosition(position, true)) {
    t.Insert();
    t.SetFieldValue("VISCAPosition", position);
    for (int n = 1; n <= VISCA_MAX_CAMERAS; ++n) t.SetFieldValue(VISCAFieldName(n, "Programmed"), 0);
    t.Post();
  }
  ShowCurrentPosition();
}

void TCameraSettingForm::VISCADeletePositionButtonClick() {
  Table& t = Presets();
  if (!t.Active() || t.IsEmpty()) return;
  if (formkit::MessageBox(LoadStr(strVISCAErasePosition), MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_OK_CANCEL, 1) != 1)
    return;
  t.Delete();
  ShowCurrentPosition();
}

void TCameraSettingForm::VISCACurrentCamScSpinEditChange() {
  const int camera = VISCACurrentCamScSpinEdit->value();
  for (int n = 1; n <= VISCA_MAX_CAMERAS; ++n) {
    Label* label = VISCACamProgLabels[static_cast<std::size_t>(n - 1)];
    QFont f = label->font();
    f.setBold(n == camera);
    f.setUnderline(n == camera);
    label->setFont(f);
  }
}

void TCameraSettingForm::VISCACurrentCamScSpinEditDblClick() {
  if (!ownLink_) return;
  const int camera = VISCACurrentCamScSpinEdit->value();
  ownLink_->Home(camera);
  ownLink_->ZoomDirect(camera, 0);
}

void TCameraSettingForm::VISCACamMoveMouseDown(int direction, Qt::KeyboardModifiers modifiers) {
  int step = 1;
  if (modifiers & Qt::ShiftModifier) step *= 10;
  if (modifiers & Qt::ControlModifier) step *= 100;
  moveSteps_[static_cast<std::size_t>(direction)] = step;
}

void TCameraSettingForm::VISCACamMoveClick(int direction) {
  if (!ownLink_) return;
  const int step = moveSteps_[static_cast<std::size_t>(direction)];
  const int pan = direction == 2 ? -step : direction == 3 ? step : 0;
  const int tilt = direction == 0 ? step : direction == 1 ? -step : 0;
  ownLink_->PanTiltDrive(VISCACurrentCamScSpinEdit->value(), false, VISCAPanSpeedScSpinEdit->value(),
                         VISCATiltSpeedScSpinEdit->value(), static_cast<std::int16_t>(pan),
                         static_cast<std::int16_t>(tilt));
}

void TCameraSettingForm::VISCACamZoomMouseDown(bool in, Qt::KeyboardModifiers modifiers) {
  zoomFactors_[in ? 0 : 1] = (modifiers & Qt::ShiftModifier) ? 3 : 1;
}

void TCameraSettingForm::VISCACamZoomClick(bool in) {
  if (!ownLink_) return;
  const int camera = VISCACurrentCamScSpinEdit->value();
  if (camera < 1 || camera > VISCA_MAX_CAMERAS) return;
  const int step = 25 * std::max(1, zoomFactors_[in ? 0 : 1]);
  const int zoom = currentPositions_.cameras[static_cast<std::size_t>(camera - 1)].zoom;
  int target = 0;
  if (in) {
    if (zoom + step > 1022) return;
    target = zoom + step;
  } else {
    target = zoom - step > 24 ? zoom - step : 0;
  }
  VISCACamMoveInButton->setEnabled(false);
  VISCACamMoveOutButton->setEnabled(false);
  ownLink_->ZoomDirect(camera, static_cast<std::int16_t>(target));
}

void TCameraSettingForm::VISCACamProg2ButtonMouseDown(int camera, Qt::KeyboardModifiers modifiers) {
  progShift_[static_cast<std::size_t>(camera - 1)] = (modifiers & Qt::ShiftModifier) != 0;
}

void TCameraSettingForm::VISCACamProg1ButtonClick(int camera) {
  // A store whose camera has since timed out will never be answered.
  if (programmingCamera_ != 0 && (!ownLink_ || !ownLink_->CameraEnabled(programmingCamera_))) programmingCamera_ = 0;
  if (programmingCamera_ != 0) return;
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

void TCameraSettingForm::VISCACamGo1ButtonClick(int camera) {
  if (!ownLink_) return;
  std::uint16_t zoom = 0;
  std::int16_t pan = 0, tilt = 0;
  Dm2().ReadVISCAPreset(camera, zoom, pan, tilt);
  ownLink_->PanTiltDrive(camera, true, VISCAPanSpeedScSpinEdit->value(), VISCATiltSpeedScSpinEdit->value(), pan, tilt);
  ownLink_->ZoomDirect(camera, static_cast<std::int16_t>(zoom));
}

void TCameraSettingForm::VISCAPanSpeedScSpinEditChange() {
  WriteInteger("VISCAPanSpeed", VISCAPanSpeedScSpinEdit->value());
  if (!filling_) tracker_.SetSettings(CurrentSettings());
}
void TCameraSettingForm::VISCATiltSpeedScSpinEditChange() {
  WriteInteger("VISCATiltSpeed", VISCATiltSpeedScSpinEdit->value());
  if (!filling_) tracker_.SetSettings(CurrentSettings());
}
void TCameraSettingForm::CameraToNeutralTimeoutScSpinEditChange() {
  WriteInteger("VISCAToNeutralTimeout", CameraToNeutralTimeoutScSpinEdit->value());
  if (!filling_) tracker_.SetSettings(CurrentSettings());
}
void TCameraSettingForm::VISCACameraUseRadioGroupBoxClick() {
  const int mode = UsageMode();
  if (mode >= 0) WriteInteger("VISCACameraMode", mode);
  if (!filling_) tracker_.SetSettings(CurrentSettings());
}

void TCameraSettingForm::HandleVISCACameraEvent(std::int32_t type, std::int32_t value) {
  if (!ownLink_) return;
  switch (type) {
    case VISCA_EVENT_ADDRESS_SET: {
      SetCameraCount(ownLink_->GetNumberOfCameras());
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
      if (isVisible()) ownLink_->InquireZoomPosition(value / 256);
      break;
    case VISCA_CMD_ZOOM_INQUIRY: {
      const visca_reply slot = ownLink_->ReplySlot(VISCA_CMD_ZOOM_INQUIRY);
      // An error answer (or a short one) names no zoom: nothing is read.
      if (value == 0 && slot.length >= 4 && slot.camera >= 1 && slot.camera <= VISCA_MAX_CAMERAS)
        currentPositions_.cameras[static_cast<std::size_t>(slot.camera - 1)].zoom =
            UnpackVISCAPosition(slot.data.data());
      VISCACamMoveInButton->setEnabled(CameraCount() > 0);
      VISCACamMoveOutButton->setEnabled(CameraCount() > 0);
      break;
    }
    case VISCA_CMD_PAN_TILT_INQUIRY: {
      const visca_reply slot = ownLink_->ReplySlot(VISCA_CMD_PAN_TILT_INQUIRY);
      const bool answer = value == 0 && slot.length >= 8 && slot.camera >= 1 && slot.camera <= VISCA_MAX_CAMERAS;
      if (answer) {
        viscapreset::camera& c = currentPositions_.cameras[static_cast<std::size_t>(slot.camera - 1)];
        c.pan = static_cast<std::int16_t>(UnpackVISCAPosition(slot.data.data()));
        c.tilt = static_cast<std::int16_t>(UnpackVISCAPosition(slot.data.data() + 4));
      }
      if (programmingCamera_ > 0) {
        // Only the answer of the camera asked is stored; an error answer ends the store.
        if (answer && slot.camera == programmingCamera_) {
          const viscapreset::camera& c = currentPositions_.cameras[static_cast<std::size_t>(slot.camera - 1)];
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
