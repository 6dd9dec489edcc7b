#include "console/MainForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <optional>
#include <utility>

#include "camera/CameraTracker.h"
#include "camera/viscacamcont.h"
#include "console/BatchedSettingsWrites.h"
#include "console/ConferenceRowHosts.h"
#include "console/FinishedVoteRecovery.h"
#include "console/MainFormClockwork.h"
#include "console/OperatorPassword.h"
#include "console/OperatorStep.h"
#include "console/ProgramEntry.h"
#include "console/ProgramWindows.h"
#include "console/SessionEndAnswer.h"
#include "console/SmallDialogs.h"
#include "console/SoundEffectPlayer.h"
#include "console/TabHosts.h"
#include "console/UnendedConferenceRecovery.h"
#include "controls/ScButton.h"
#include "controls/ScComboBox.h"
#include "controls/ScComboBoxWidget.h"
#include "controls/ScControlWidget.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScLabel.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScPanelWidget.h"
#include "controls/ScRadioGroup.h"
#include "controls/ScStatusBar.h"
#include "controls/ScStatusPane.h"
#include "controls/ScToolPictures.h"
#include "controls/ScToolbar.h"
#include "controls/ScToolbarButton.h"
#include "database/DataModule1.h"
#include "database/DataModule3.h"
#include "database/DatabaseFolders.h"
#include "database/FsFileOp.h"
#include "engine/AppMessages.h"
#include "engine/CentralUnitParameters.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "engine/confcont.h"
#include "engine/logging.h"
#include "platform/forms/Application.h"
#include "platform/forms/FormKit.h"
#include "platform/forms/Menus.h"
#include "platform/forms/ResizeWatcher.h"
#include "platform/forms/ScreenPlace.h"
#include "platform/forms/ScrolledContents.h"
#include "platform/forms/StdControls.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/DialogService.h"
#include "platform/os/ScopedFlag.h"
#include "platform/os/SettingsBatch.h"
#include "platform/tables/TableEngine.h"
#include "programreports/RgPrintProgressForm.h"
#include "reports/ProgramPrinter.h"
#include "seating/DisplayForm.h"
#include "seating/EditSeatingForm.h"

namespace vandrel {

TMainForm* MainForm = nullptr;
bool CloseAllowed = false;
bool CloseSilently = false;
bool CentralUnitPortFailed = false;

namespace {

constexpr int kToolbarHeight = 34;
constexpr int kConferencePanelHeight = 36;
constexpr int kChannelAreaHeight = 120;
constexpr int kStatusBarHeight = 20;

std::string Str(int id) { return std::string(StringText(id)); }

}  // namespace

TMainForm::TMainForm(QWidget* owner, MainFormSetup setup)
    : Form(owner, QStringLiteral("MainForm")), setup_(std::move(setup)) {
  BatchedSettingsWrites settingsWrites;
  CreateComponents();

  // Hooks first: anything the start-up raises from here on reaches them.
  HookApplication();
  PortFailureShown = false;

  ProgramFolder = setup_.programFolder.empty()
                      ? std::filesystem::path(QCoreApplication::applicationDirPath().toStdString())
                      : setup_.programFolder;

  // The event log, before anything that logs.
  if (!EventLogger) {
    ownsEventLogger_ = true;
    EventLogger = std::make_unique<loggingthread>(logQueueLock_);
    EventLogger->Restart();
    const LogSettings log = loggingthread::LoadSettings();
    if (log.loggingEnabled && log.logToConsole) OpenLogConsole();
  }

  // The splash counts the start-up's parts while the application's Tag is 1.
  SplashForm = new TSplashForm(this);
  BeginStartupProgress(kStartupParts);
  if (Application* app = Application::Instance()) app->SetTag(1);
  SplashForm->show();
  SplashForm->repaint();

  WaveDeviceCount = setup_.waveDeviceCount;
  if (WaveDeviceCount > 0) soundPlayer_ = std::make_unique<SoundEffectPlayer>();
  sound_ = std::make_unique<MainFormWarningSound>(WaveDeviceCount, soundPlayer_.get());

  // With no queue the program's printer is a PDF file, which counts.
  PrinterCount = setup_.printerCount >= 0 ? setup_.printerCount : reports::ProgramPrinter::PrinterCount();
  if (PrinterCount == 0) PrinterSettingsMenu->SetEnabled(false);

  if (setup_.openDatabases) {
    folders_ = std::make_unique<DatabaseFolders>(DatabaseLocations{
        ProgramFolder,
        setup_.appDataFolder.empty() ? DatabaseLocations::FromSystem().appDataFolder : setup_.appDataFolder,
        setup_.personalFolder.empty() ? DatabaseLocations::FromSystem().personalFolder : setup_.personalFolder});
    folders_->SetUpDataRoot();
  }

  MainFormTimer->SetInterval(kTimerInterval);
  reports::RgPrintProgressForm = nullptr;
  IgnoreControlEvents = true;
  ApplicationClosing = false;
  Status().SetConferenceState(ConferenceStatus::kNotStarted);
  ConferenceChangeWarned = false;
  SetCaption(QString::fromUtf8(kProgramTitle));
  setMinimumSize(kLeastWidth, kLeastHeight);
  SetPlacesControlsAtEachSize(this);

  {
    ScFormLoading loading(*this);
    SetTexts();
    MainScPageControl->State().SetActivePage(&SpeakerListTabSheet->State());
    loading.Finish();
  }

  MainFormSettingsSources sources;
  sources.designedLeft = kDesignedLeft;
  sources.designedTop = kDesignedTop;
  sources.designedWidth = kDesignedWidth;
  sources.designedHeight = kDesignedHeight;
  sources.waveDeviceCount = WaveDeviceCount;
  sources.openWarningSound = [this](const std::string& file) { return sound_->TryOpen(file); };
  settings_ = ReadMainFormSettings(sources);
  meeting_.TakeSettings(settings_);
  UserInformationMenu->SetChecked(settings_.DisplayFormShown);
  SoftwareStatusMenu->SetChecked(false);  // the status window checks it when it opens as it was left
  setGeometry(RestoredPlace());

  if (setup_.openDatabases) OpenDatabases();
  delegateList_->PrepareDelegateList();
  // The lists of a conference the last run never stopped are written before
  // the audience display's reset empties the delegate log.
  RecoverUnendedConferenceLists();

  ApplySettingsToControls();
  LoadStoredAudioPreset();

  // The central unit's session: port, engine, start-up query.
  StartCentralUnitSession();
  if (CentralUnitStatus == CU_QUERY_OK)
    EnableCentralUnitControls();
  else
    DisableCentralUnitControls();

  IgnoreControlEvents = false;
  settingsWrites.Commit();
  AdvanceStartupProgress();

  OnCloseQuery = [this](QObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
  OnClose = [this](QObject* sender, CloseAction& action) { FormClose(sender, action); };
  OnShow = [this](QObject* sender) { FormShow(sender); };
  OnActivate = [this](QObject* sender) { FormActivate(sender); };
}

TMainForm::~TMainForm() {
  OperatorStep::Watch({});
  meeting_.SetPresenceWaitHandler({});
  // The engine ends, the shut-down frames go out, the line closes; then the
  // data modules and the rest.
  if (centralUnit_) {
    if (tracker_) tracker_->SetTrackingActiveFlag(nullptr);
    centralUnit_->ShutDown();
    engine_ = nullptr;
    engineLink_.SetEngine(nullptr);
    centralUnit_.reset();
  }
  UnhookApplication();
  if (MainForm == this) MainForm = nullptr;
  // The attendance reader hands its lines to DM1: it ends first.
  AttendanceReader.reset();
  dm1_.reset();
  session_.reset();
  reports::SetReportHost(nullptr);
  if (SplashForm && SplashForm->parent() == this) SplashForm = nullptr;
  if (ownsEventLogger_) {
    EventLogger.reset();
    CloseLogConsole();
  }
}

void TMainForm::HookApplication() {
  Application* app = Application::Instance();
  if (!app) return;
  app->SetOnException([this](QObject* sender, std::exception_ptr error) { HandleApplicationException(sender, error); });
  app->SetOnMessage([this](int message, std::intptr_t w, std::intptr_t l, bool& handled) {
    ApplicationMessage(message, w, l, handled);
  });
  hooked_ = true;
}

void TMainForm::UnhookApplication() {
  if (!hooked_) return;
  if (Application* app = Application::Instance()) {
    app->SetOnException({});
    app->SetOnMessage({});
  }
  hooked_ = false;
}

void TMainForm::CreateMenus() {
  MainMenu1 = new MainMenu(this, QStringLiteral("MainMenu1"));
  FileMenu = MainMenu1->Add(QStringLiteral("FileMenu"), {});
  ConfigureMenu = FileMenu->Add(QStringLiteral("ConfigureMenu"), {});
  ConfigureMainDisplayMenu = FileMenu->Add(QStringLiteral("ConfigureMainDisplayMenu"), {});
  PrinterSettingsMenu = FileMenu->Add(QStringLiteral("PrinterSettingsMenu"), {});
  ManageDatabaseMenu = FileMenu->Add(QStringLiteral("ManageDatabaseMenu"), {});
  TestDelegateUnitsMenu = FileMenu->Add(QStringLiteral("TestDelegateUnitsMenu"), {});
  CameraSettingsMenu = FileMenu->Add(QStringLiteral("CameraSettingsMenu"), {});
  CameraRestartMenu = FileMenu->Add(QStringLiteral("CameraRestartMenu"), {});
  CameraRestartMenu->SetEnabled(false);  // while a conference runs
  EditSeatingListMenu = FileMenu->Add(QStringLiteral("EditSeatingListMenu"), {});
  FileMenu->Add(QStringLiteral("FileSeparatorMenu"), QStringLiteral("-"));
  ExitMenu = FileMenu->Add(QStringLiteral("ExitMenu"), {});
  ExitMenu->SetShortCut(QKeySequence(Qt::ALT | Qt::Key_F4));
  ViewMenu = MainMenu1->Add(QStringLiteral("ViewMenu"), {});
  UserInformationMenu = ViewMenu->Add(QStringLiteral("UserInformationMenu"), {});
  SoftwareStatusMenu = ViewMenu->Add(QStringLiteral("SoftwareStatusMenu"), {});
  TeleconferenceMenu = ViewMenu->Add(QStringLiteral("TeleconferenceMenu"), {});
  ControlMenu = MainMenu1->Add(QStringLiteral("ControlMenu"), {});
  ControlRollCallMenu = ControlMenu->Add(QStringLiteral("ControlRollCallMenu"), {});
  HelpMenu = MainMenu1->Add(QStringLiteral("HelpMenu"), {});
  AboutMenu = HelpMenu->Add(QStringLiteral("AboutMenu"), {});
  for (MenuItem* item :
       {UserInformationMenu, SoftwareStatusMenu, TeleconferenceMenu, CameraSettingsMenu, EditSeatingListMenu})
    item->SetChecked(false);
}

void TMainForm::CreateComponents() {
  CreateMenus();

  MainScToolbar = new TScToolbarWidget(this, QStringLiteral("MainScToolbar"));
  MarkOperatorControl(MainScToolbar);
  auto toolButton = [this](const char* name) {
    auto* button = new TScToolbarButtonWidget(MainScToolbar, QString::fromLatin1(name));
    button->resize(96, 28);
    return button;
  };
  CloseButton = toolButton("CloseButton");
  ConfigureButton = toolButton("ConfigureButton");
  EditSeatingListButton = toolButton("EditSeatingListButton");
  ShowUserInformationToolbarButton = toolButton("ShowUserInformationToolbarButton");
  ShowRollCallButton = toolButton("ShowRollCallButton");
  TelephoneScToolbarButton = toolButton("TelephoneScToolbarButton");

  ConferenceControlPanel = new TScPanel(this, QStringLiteral("ConferenceControlPanel"));
  rowHost_ = std::make_unique<RowHost>(*this);
  conference_ = std::make_unique<ConferenceRow>(this, ConferenceControlPanel, *rowHost_);

  AudioChannelStatusAreaPanel = new TScPanel(this, QStringLiteral("AudioChannelStatusAreaPanel"));

  MainScPageControl = new TScPageControlWidget(this, QStringLiteral("MainScPageControl"));
  auto page = [this](const char* name) {
    auto* sheet = new TScTabSheetWidget(this, QString::fromLatin1(name));
    sheet->SetPageControl(MainScPageControl);
    return sheet;
  };
  SpeakerListTabSheet = page("SpeakerListTabSheet");
  AgendaTabSheet = page("AgendaTabSheet");
  DelegateListTabSheet = page("DelegateListTabSheet");
  DelegateBatteryTabSheet = page("DelegateBatteryTabSheet");
  SystemAudioTabSheet = page("SystemAudioTabSheet");
  VotingTabSheet = page("VotingTabSheet");

  // The toolbar's and the tabs' pictures, each with its greyed form.
  ImageList* images = MakeMainToolbarImages(this);
  const std::pair<TScToolbarButtonWidget*, int> buttonPictures[] = {
      {CloseButton, mainimages::kExit},
      {ConfigureButton, mainimages::kSettings},
      {EditSeatingListButton, mainimages::kSeating},
      {ShowUserInformationToolbarButton, mainimages::kDisplay},
      {ShowRollCallButton, mainimages::kRollCall},
      {TelephoneScToolbarButton, mainimages::kTelephone}};
  for (const auto& [button, index] : buttonPictures) SetButtonPicture(button->Button(), *images, index, index + 1);
  MainScPageControl->State().SetImages(images);
  const std::pair<TScTabSheetWidget*, int> tabPictures[] = {
      {SpeakerListTabSheet, mainimages::kSpeakerListTab},   {AgendaTabSheet, mainimages::kAgendaTab},
      {DelegateListTabSheet, mainimages::kDelegateListTab}, {DelegateBatteryTabSheet, mainimages::kBatteryTab},
      {SystemAudioTabSheet, mainimages::kAudioTab},         {VotingTabSheet, mainimages::kVotingTab}};
  for (const auto& [sheet, index] : tabPictures) {
    sheet->State().SetImageIndex(index);
    sheet->State().SetDisabledIndex(index + 1);
  }

  ConferenceStatusBar = new TScStatusBarWidget(this, QStringLiteral("ConferenceStatusBar"));
  // The state of the conference and the line, the matter: the audience
  // display must not hide what the operator reads there.
  MarkOperatorControl(ConferenceStatusBar);
  for (int i = 0; i < kStatusPanelCount; ++i) {
    ConferenceStatusPanel[i] = new TScStatusPaneWidget(
        ConferenceStatusBar, QStringLiteral("ConferenceStatusPanel%1").arg(i), std::make_unique<TScStatusPane>());
    ConferenceStatusPanel[i]->resize(120, kStatusBarHeight);
  }

  MainFormTimer = new Timer(this, QStringLiteral("MainFormTimer"));
  MainFormTimer->OnTimer = [this](QObject* sender) { MainFormTimerTimer(sender); };

  ConnectCommands();

  seatingHost_ = std::make_unique<MainFormSeatingHost>(MainFormSeatingHost::Source{
      [this]() -> const MainFormSettings& { return settings_; }, [this] { return voting_->VoteType() == 1; },
      // The channels in the order their microphones went on: the channel
      // area keeps them.
      [] { return std::vector<int>{}; }, [this] { return ApplicationClosing; },
      [this] { settings_.DisplayFormShown = false; }, [this] { UserInformationMenu->SetChecked(false); },
      [this] { conference_->ResetConferenceState(); }, [this] { return engine_; },
      [this] { return AskOperatorPassword(); }, [this](bool shown) { EditSeatingListMenu->SetChecked(shown); },
      [this] { conference_->UpdateTestDelegateUnitsMenu(); },
      [this](std::int32_t view) { settings_.SelectedViewID = view; },
      [this](std::int32_t count) { settings_.MaxNumberOfShownSpeakersInFooter = count; },
      [this] { return RunTimeTables(); }});
  statusBoxHost_ = std::make_unique<MainFormStatusBoxHost>(MainFormStatusBoxHost::Source{
      [this] { return engine_; }, [this](bool shown) { settings_.StatusFormShown = shown; },
      [this] { return ApplicationClosing; }, [this] { SoftwareStatusMenu->SetChecked(false); },
      [this] { return centralUnit_ && centralUnit_->EngineRunning() ? centralUnit_->Core().Link().TakeError() : 0; }});
  manageDatabaseHost_ = std::make_unique<MainFormManageDatabaseHost>(
      MainFormManageDatabaseHost::Source{[this]() -> DatabaseFolders& { return *folders_; },
                                         [this]() -> TFsCustomFileOperation& { return *fileOperation_; }});
  telephoneHost_ = std::make_unique<MainFormTelephoneHost>(MainFormTelephoneHost::Source{
      [this] { return engine_; }, [this] { return dm1_.get(); },
      [this](bool shown) { settings_.Registry_TeleconferenceFormShown = shown; }, [this] { return ApplicationClosing; },
      [this] { TeleconferenceMenu->SetChecked(false); }, [this] { return CentralUnitStatus == CU_QUERY_OK; }});
  reportHost_ = std::make_unique<MainFormReportHost>(
      MainFormReportHost::Source{[this]() -> const MainFormSettings& { return settings_; },
                                 [this] { return meeting_.Status().ConferenceState(); }});
  reports::SetReportHost(reportHost_.get());

  // The engine's list control mode shows in the first status panel.
  meeting_.SetSpeakerListControlHandler([this](int mode) {
    if (mode == 0 || mode == 1) SetStatusPanelText(kListModePanel, LoadStr(strAutomaticList + mode));
  });
  channelsHost_ = std::make_unique<ChannelsHost>(*this);
  channels_ = std::make_unique<ChannelArea>(this, AudioChannelStatusAreaPanel, *channelsHost_);
  // The display's footer and the seating editor read the holders there.
  seatingHost_->SetChannelArea([this] { return channels_->Holders().FooterChannels(); },
                               [this](int channel) { return channels_->Holders().Holder(ChannelAreaRow(channel)); });
  listsHost_ = std::make_unique<ListsHost>(*this);
  lists_ = std::make_unique<SpeakerListsTab>(SpeakerListTabSheet, channels_->SpeakerListToolbarImageList, *listsHost_);
  ConnectQueuedCalls();
  ConnectMeetingHandlers();
  agendaHost_ = std::make_unique<AgendaHost>(*this);
  agenda_ = std::make_unique<AgendaTab>(this, AgendaTabSheet, *agendaHost_);
  meeting_.SetAgendaButtonsHandler([this] { agenda_->UpdateAgendaButtons(); });
  batteryHost_ = std::make_unique<BatteryHost>(*this);
  battery_ = std::make_unique<BatteryTab>(this, DelegateBatteryTabSheet, *batteryHost_);
  audioHost_ = std::make_unique<AudioHost>(*this);
  audio_ = std::make_unique<AudioTab>(SystemAudioTabSheet, *audioHost_);
  // The preset table's notices go to the audio tab.
  meeting_.SetAudioPresetHandlers([this] { audio_->UpdateAudioControls(); },
                                  [this](const QString& name) { audio_->ShowPresetName(name); });
  delegateListHost_ = std::make_unique<DelegateListHost>(*this);
  delegateList_ = std::make_unique<DelegateListTab>(this, DelegateListTabSheet, *delegateListHost_);
  delegateList_->ConnectTo(meeting_, *reportHost_);
  ConnectWindowParts();
  votingHost_ = std::make_unique<VotingHost>(*this);
  voting_ = std::make_unique<VotingTab>(this, VotingTabSheet, *votingHost_);
  meeting_.SetPresenceWaitHandler([this](const QString& names) { voting_->ShowPresenceChangesWaiting(names); });
}

// The menus' and the toolbar's commands; the closes, like any, are not taken
// inside a step.
void TMainForm::ConnectCommands() {
  ExitMenu->OnClick = OperatorStep::Guard([this](QObject* sender) { ExitMenuClick(sender); });
  CloseButton->Button().OnClick = OperatorStep::Guard([this](QObject* sender) { CloseButtonClick(sender); });
  SoftwareStatusMenu->OnClick = OperatorStep::GuardWindow([this](QObject* sender) { SoftwareStatusMenuClick(sender); });
  // The commands that change the conference, the units or the databases
  // wait for the operator's step under way (OperatorStep).
  ManageDatabaseMenu->OnClick = OperatorStep::GuardWindow([this](QObject* sender) { ManageDatabaseMenuClick(sender); });
  const auto seatingEditor = OperatorStep::GuardWindow([this](QObject* sender) { EditSeatingListMenuClick(sender); });
  EditSeatingListMenu->OnClick = seatingEditor;
  EditSeatingListButton->Button().OnClick = seatingEditor;
  const auto rollCall = OperatorStep::GuardWindow([this](QObject* sender) { ControlRollCallMenuClick(sender); });
  ControlRollCallMenu->OnClick = rollCall;
  ShowRollCallButton->Button().OnClick = rollCall;
  const auto telephone = OperatorStep::Guard([this](QObject* sender) { TeleconferenceMenuClick(sender); });
  TeleconferenceMenu->OnClick = telephone;
  TelephoneScToolbarButton->Button().OnClick = telephone;
  const auto configure = OperatorStep::GuardWindow([this](QObject* sender) { ConfigureMenuClick(sender); });
  ConfigureMenu->OnClick = configure;
  ConfigureButton->Button().OnClick = configure;
  AboutMenu->OnClick = OperatorStep::GuardWindow([this](QObject* sender) { AboutMenuClick(sender); });
  const auto mainDisplay = OperatorStep::GuardWindow([this](QObject* sender) { UserInformationMenuClick(sender); });
  UserInformationMenu->OnClick = mainDisplay;
  ShowUserInformationToolbarButton->Button().OnClick = mainDisplay;
}

void TMainForm::SetTexts() {
  auto caption = [](MenuItem* item, int id) { item->SetCaption(LoadStr(id)); };
  caption(FileMenu, strFileMenu);
  caption(ConfigureMenu, strSettingsMenu);
  caption(ConfigureMainDisplayMenu, strConfigureMainDisplayMenu);
  caption(PrinterSettingsMenu, strPrinterSettingsMenu);
  caption(ManageDatabaseMenu, strManageDatabasesMenu);
  caption(TestDelegateUnitsMenu, strTestDelegateUnitsMenu);
  caption(CameraSettingsMenu, strCameraConfigurationMenu);
  caption(CameraRestartMenu, strRestartCamerasMenu);
  caption(ExitMenu, strExitMenu);
  caption(EditSeatingListMenu, strEditSeatingListMenu);
  caption(ViewMenu, strViewMenu);
  caption(UserInformationMenu, strMainDisplayMenu);
  caption(SoftwareStatusMenu, strSystemStatusMenu);
  caption(TeleconferenceMenu, strTeleconferenceMenu);
  caption(ControlMenu, strControlMenu);
  caption(ControlRollCallMenu, strRollCallMenu);
  caption(HelpMenu, strHelpMenu);
  caption(AboutMenu, strAboutMenu);

  auto tool = [](TScToolbarButtonWidget* button, int captionId, int hintId) {
    // The menu's text without its accelerator mark and trailing dots.
    QString text = LoadStr(captionId).remove(QLatin1Char('&'));
    if (text.endsWith(QLatin1String("..."))) text.chop(3);
    button->Button().SetCaption(text.toStdString());
    button->setToolTip(LoadStr(hintId));
  };
  tool(CloseButton, strExitMenu, strExitHint);
  tool(ConfigureButton, strSettingsMenu, strSettingsHint);
  tool(EditSeatingListButton, strEditSeatingListMenu, strSeatingListHint);
  tool(ShowUserInformationToolbarButton, strMainDisplayMenu, strMainDisplayHint);
  tool(ShowRollCallButton, strRollCallMenu, strRollCallHint);
  tool(TelephoneScToolbarButton, strTeleconferenceMenu, strTeleconferenceHint);

  SpeakerListTabSheet->State().SetCaption(Str(strSpeakerListTab));
  AgendaTabSheet->State().SetCaption(Str(strAgendaTab));
  DelegateListTabSheet->State().SetCaption(Str(strDelegateListTab));
  DelegateBatteryTabSheet->State().SetCaption(Str(strBatteryTab));
  SystemAudioTabSheet->State().SetCaption(Str(strAudioTab));
  VotingTabSheet->State().SetCaption(Str(strVotingTab));

  SetStatusPanelText(kSpeakerCountPanel, QStringLiteral("0") + LoadStr(strInSpeakerList));
  SetStatusPanelText(kMatterPanel, {});
  agenda_->SetTexts();
}

QRect TMainForm::RestoredPlace() const {
  const QRect designed(kDesignedLeft, kDesignedTop, kDesignedWidth, kDesignedHeight);
  QRect place(settings_.MainFormLeft, settings_.MainFormTop, settings_.MainFormWidth, settings_.MainFormHeight);
  // A size too small to work in (or none) is the designed one.
  if (place.width() < kMinimumWidth || place.height() < kMinimumHeight) place.setSize(designed.size());
  // A place no screen shows any more (a monitor gone) is the designed one.
  const QList<QScreen*> screens = QGuiApplication::screens();
  const bool seen = screens.isEmpty() || std::any_of(screens.begin(), screens.end(), [&](QScreen* screen) {
                      return screen->availableGeometry().intersected(place).width() >= kMinimumVisible &&
                             screen->availableGeometry().intersected(place).height() >= kMinimumVisible;
                    });
  if (!seen) place.moveTopLeft(designed.topLeft());
  return place;
}

void TMainForm::SetStatusPanelText(StatusPanel panel, const QString& text) {
  ConferenceStatusPanel[panel]->Pane().SetCaption(text.toStdString());
  ConferenceStatusBarResize(nullptr);
}

void TMainForm::OpenDatabases() {
  fileOperation_ = std::make_unique<TFsFileOperation>();
  // The database commands copy with the component's options: never its
  // default free name on a clash, which would leave "(2)" copies beside the
  // tables. Whether this start was a first one changes nothing of that.
  fileOperation_->SetOptions(kDatabaseCommandOptions);
  const std::vector<DatabaseSetupProblem> problems = folders_->SetUpDatabases(*fileOperation_, SettingsRegistry.get());
  // A vote the last run finished but kept from its files is written out
  // before its seat table is replaced.
  const FinishedVoteRecovery recovered = RecoverFinishedVote(folders_->DataRoot, setup_.personalFolder, settings_);
  // A vote not recovered and not set aside keeps its seat table in place.
  std::vector<std::string> replaced = StartupWorkTables();
  if (recovered.keepSeatTable) std::erase(replaced, std::string("SeatInformation"));
  const std::vector<DatabaseSetupProblem> workTables = folders_->ReplaceWorkTables(replaced);
  for (const DatabaseSetupProblem& p : problems)
    if (p.error || p.tell)
      formkit::MessageBox(QString::fromStdString(p.text), p.error ? MSGBOX_ICON_STOP : MSGBOX_ICON_WARNING);
  // A run-time table that could not be replaced (a full disk) is named with
  // its reason here; whoever opens it later only finds it missing.
  QStringList workTableErrors;
  for (const DatabaseSetupProblem& p : workTables) workTableErrors << QString::fromStdString(p.text);
  if (!workTableErrors.isEmpty()) formkit::MessageBox(workTableErrors.join(QStringLiteral("\r\n")), MSGBOX_ICON_STOP);
  if (recovered.found)
    formkit::MessageBox(recovered.Message(), recovered.Failed() ? MSGBOX_ICON_STOP : MSGBOX_ICON_INFORMATION);
  SetStatusPanelText(kDatabasePanel, QString::fromStdString(folders_->DisplayName(folders_->SelectedDatabaseIndex)));

  session_ = std::make_unique<TableSession>();
  dm1_ = std::make_unique<TDM1>(*session_, meeting_, &engineLink_, *folders_);
  if (!dm1_->LastError().empty()) formkit::MessageBox(QString::fromStdString(dm1_->LastError()), MSGBOX_ICON_STOP);
  AdvanceStartupProgress();  // a data module made during the start-up
}

void TMainForm::RecoverUnendedConferenceLists() {
  if (!dm1_) return;
  const UnendedConferenceRecovery recovered = RecoverUnendedConference(
      *dm1_, setup_.personalFolder, folders_->ProgramFolder / DATABASE_TEMPLATE_FOLDER / "DelegateLog.DB");
  // Rows that could not be set aside stay for the next start to write.
  if (recovered.keepLog) conference_->KeepLogAtNextReset();
  if (recovered.found)
    formkit::MessageBox(recovered.Message(), recovered.Failed() ? MSGBOX_ICON_STOP : MSGBOX_ICON_INFORMATION);
}

void TMainForm::LoadStoredAudioPreset() {
  // The central unit's audio values start from the chosen preset.
  audio_->LoadStoredPreset();
}

void TMainForm::StartCentralUnitSession() {
  CentralUnitStatus = CU_QUERY_NO_CONTACT;
  // The engine works on the run-time tables in the data root.
  if (!setup_.centralUnitSession || !folders_) return;
  ConferenceCoreSetup core;
  core.portNumber = settings_.ComPortNum;
  core.host = &meeting_;
  core.dataRoot = folders_->DataRoot;
  core.sound = sound_.get();
  core.camera = &camera_;
  centralUnit_ = std::make_unique<CentralUnitSession>(core, settings_, ProgramCentralUnitParameters(), sessionHost_);
  // The settings go to the engine and the preset was loaded before: the
  // session then queries the central unit and activates the engine.
  CentralUnitStatus = centralUnit_->Start();
  CentralUnitPortFailed = centralUnit_->CentralUnitPortFailed();
  if (centralUnit_->EngineRunning()) AttachEngine(&centralUnit_->Engine());
}

void TMainForm::SessionHost::ShowCentralUnitMessage(const QString& text) {
  formkit::MessageBox(text, MSGBOX_ICON_STOP);
}

bool TMainForm::SessionHost::AskTurnOffDelegateUnits() {
  // Nobody is asked during a silent close: the question takes its default
  // answer, No (the units stay on).
  if (CloseSilently) return false;
  return formkit::MessageBox(LoadStr(strTurnOffDelegateUnits), MSGBOX_ICON_WARNING, MSGBOX_BUTTONS_YES_NO, 1) ==
         kModalYes;
}

void TMainForm::RestoreCentralUnit() {
  if (centralUnit_) centralUnit_->RestoreCentralUnit();
  CentralUnitStatus = CU_QUERY_NO_CONTACT;
}

VCLSynchThread* TMainForm::EngineCalls() const {
  return centralUnit_ && centralUnit_->EngineRunning() ? &centralUnit_->Core().Calls() : nullptr;
}

int TMainForm::QueryCentralUnit() { return centralUnit_ ? centralUnit_->QueryCentralUnit() : CU_QUERY_NO_CONTACT; }

bool TMainForm::AskOperatorPassword() {
  if (!PasswordRequired()) return true;
  TInputStringForm dialog;
  dialog.SetPrompt(LoadStr(strEnterPassword));
  dialog.SetOKButtonCaption(LoadStr(strOk62));
  dialog.SetCancelButtonCaption(LoadStr(strCancel63));
  dialog.SetPasswordChar(QLatin1Char('*'));
  dialog.SetMaxLength(kMaxPasswordLength);
  const std::string password = OperatorPassword();
  // As many tries as the operator wants; Cancel (or the close box) refuses.
  for (;;) {
    dialog.SetText(QString());
    if (dialog.ShowModal() == kModalCancel) return false;
    if (dialog.GetText().toStdString() == password) break;
    formkit::MessageBox(LoadStr(strInvalidPassword), MSGBOX_ICON_STOP);
  }
  if (settings_.OnePasswordIsEnough) PasswordAnswered();
  return true;
}

TDM3* TMainForm::RunTimeTables() const {
  return windows_ && windows_->DataModule3() ? windows_->DataModule3() : givenTables_;
}

TDisplayForm* TMainForm::DisplayWindow() const { return seatingHost_->ProgramDisplay(); }

AudienceDisplay* TMainForm::Display() const { return DisplayWindow(); }

void TMainForm::AttachEngine(ConferenceController* engine) {
  engine_ = engine;
  engineLink_.SetEngine(engine);
  HandTrackingFlag();
  const ScopedFlag ignoring(IgnoreControlEvents);
  ApplySettingsToControls();
}

void TMainForm::SetCameraTracker(CameraTracker* tracker) {
  if (tracker_ && tracker_ != tracker) tracker_->SetTrackingActiveFlag(nullptr);
  tracker_ = tracker;
  camera_.SetTarget(tracker);
  HandTrackingFlag();
}

// The tracker sets the flag of the engine attached now, and none once the
// engine is gone: a flag it kept would outlive the engine that owns it.
void TMainForm::HandTrackingFlag() {
  if (tracker_) tracker_->SetTrackingActiveFlag(engine_ ? &engine_->CameraTrackingActive : nullptr);
}

void TMainForm::ApplySettingsToControls() {
  const ScopedFlag ignoring(IgnoreControlEvents);
  voting_->ApplySettings();

  lists_->ApplySettings();
}

// Each of the first four panels has 15 % of the bar; one whose text needs
// more (the line's "no contact" word on a narrow window) takes it from the
// last panel, which holds the rest: what the program says is read whole.
void TMainForm::ConferenceStatusBarResize(QObject*) {
  const int bar = ConferenceStatusBar->width();
  int left = 0;
  for (int i = 0; i < kStatusPanelCount; ++i) {
    const int share = static_cast<int>(bar * 0.15);
    const int width = i < kStatusPanelCount - 1
                          ? std::min(std::max(share, ConferenceStatusPanel[i]->Pane().GetAutoWidth()),
                                     std::max(share, bar - left - share))
                          : std::max(0, bar - left);
    ConferenceStatusPanel[i]->setGeometry(left, 0, width, ConferenceStatusBar->height());
    left += width;
  }
}

QWidget* TMainForm::ControlsPage() {
  ScrolledContents* scrolled = ScrolledContents::Find(this);
  if (!scrolled) return this;
  QWidget* page = scrolled->widget();
  if (!pageWatched_) {
    new ResizeWatcher(page, [this] { LayOutFrame(); });
    pageWatched_ = true;
  }
  return page;
}

void TMainForm::LayOutFrame() {
  QWidget* page = ControlsPage();
  const int w = page->width();
  const int h = page->height();
  int y = 0;
  // Scrolled, the menu bar stays above the page, in the window's own layout.
  if (page == this) {
    y = MainMenu1->sizeHint().height();
    MainMenu1->setGeometry(0, 0, w, y);
  }
  MainScToolbar->setGeometry(0, y, w, kToolbarHeight);
  y += kToolbarHeight;
  ConferenceControlPanel->setGeometry(0, y, w, kConferencePanelHeight);
  y += kConferencePanelHeight;
  // In vote mode the voting tab in front takes the channel area's room; the
  // area is hidden meanwhile, its Free buttons out of the keyboard's reach.
  const bool collapsed = ChannelAreaCollapsed();
  const int channelAreaHeight = collapsed ? 0 : kChannelAreaHeight;
  const int channelAreaGrowth = channelAreaHeight - AudioChannelStatusAreaPanel->height();
  AudioChannelStatusAreaPanel->setGeometry(0, y, w, channelAreaHeight);
  AudioChannelStatusAreaPanel->setVisible(!collapsed);
  y += channelAreaHeight;
  ConferenceStatusBar->setGeometry(0, h - kStatusBarHeight, w, kStatusBarHeight);
  MainScPageControl->setGeometry(0, y, w, std::max(0, h - kStatusBarHeight - y));
  conference_->LayOut();
  ConferenceStatusBarResize(nullptr);
  if (lists_) lists_->SpeakerListTabSheetResize(nullptr);
  if (voting_) voting_->LayOutChoices();
  // On the scrolled page the area that goes or comes moves every control
  // below it: a view that starts at or below the area's top moves with them,
  // so that what the operator looks at (the tabs, the voting buttons) stays.
  if (ScrolledContents* scrolled = ScrolledContents::Find(this); scrolled && channelAreaGrowth != 0) {
    QScrollBar* const down = scrolled->verticalScrollBar();
    if (down->value() >= AudioChannelStatusAreaPanel->y()) down->setValue(down->value() + channelAreaGrowth);
  }
}

bool TMainForm::ChannelAreaCollapsed() const {
  return meeting_.Status().VoteModeActive() && MainScPageControl->State().ActivePage() == &VotingTabSheet->State();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  Form::resizeEvent(event);
  LayOutFrame();
}

// ---- The central unit's controls ----

void TMainForm::SetCentralUnitControlsEnabled(bool on) {
  SoftwareStatusMenu->SetEnabled(on);
  TelephoneScToolbarButton->setEnabled(on);
  for (TScTabSheetWidget* sheet : {SystemAudioTabSheet, VotingTabSheet}) {
    sheet->State().SetTabEnabled(on);
    sheet->setEnabled(on);
  }
}

void TMainForm::EnableCentralUnitControls() {
  SetCentralUnitControlsEnabled(true);
  const bool idle = meeting_.Status().ConferenceState() == ConferenceStatus::kNotStarted;
  conference_->StartConferenceButton->setEnabled(idle);
  ShowRollCallButton->setEnabled(idle);
  ControlRollCallMenu->SetEnabled(idle);
  TestDelegateUnitsMenu->SetEnabled(idle);
  audio_->AudioCentralUnitControlsEnabled();
  if (engine_) engine_->Activate();
}

void TMainForm::DisableCentralUnitControls() {
  SetCentralUnitControlsEnabled(false);
  ShowRollCallButton->setEnabled(false);
  ControlRollCallMenu->SetEnabled(false);
  conference_->StartConferenceButton->setEnabled(false);
  TestDelegateUnitsMenu->SetEnabled(false);
  if (engine_) engine_->Deactivate();
}

// ---- Application hooks ----

void TMainForm::ApplicationMessage(int message, std::intptr_t wParam, std::intptr_t, bool& handled) {
  handled = true;
  switch (message) {
    case WM_PRINT_PROGRESS: {
      Application* app = Application::Instance();
      // The report engine's own messages of this number go on to their object.
      handled = reports::RoutePrintProgressMessage(message, app ? app->MessageTarget() : nullptr);
      break;
    }
    case WM_VISCA_THREAD_FAILED: {
      if (EventLogger) EventLogger->Log(4006, true, "VISCA Thread failed");
      const QString text = QStringLiteral(
                               "Unfortunately the Camera Control system has failed.\r\nThe failure message was - %1 - "
                               "\r\nThe system stage indicator was %2\r\nPlease report this to %3!")
                               .arg(QString::fromStdString(VISCAThreadFailureText()))
                               .arg(static_cast<long long>(wParam))
                               .arg(QStringLiteral("support@vandrel.example"));
      formkit::MessageBox(text, MSGBOX_ICON_STOP);
      break;
    }
    case WM_LOG_FILE_FAILED: formkit::MessageBox(LoadStr(strLogFileFailed), MSGBOX_ICON_WARNING); break;
    case WM_LOG_PORT_FAILED: formkit::MessageBox(LoadStr(strLogPortFailed), MSGBOX_ICON_WARNING); break;
    default: handled = false;
  }
}

void TMainForm::HandleApplicationException(QObject*, std::exception_ptr error) {
  const QString text = Application::ExceptionText(error);
  // The two validations of the delegate data module have shown their own
  // message: the edit is dropped quietly.
  if (dm1_ && text == QString::fromStdString(dm1_->SeatingErrorText)) {
    dm1_->SeatingTable.Cancel();
    return;
  }
  if (dm1_ && text == QString::fromStdString(dm1_->OrganisationErrorText)) {
    dm1_->OrganisationTable.Cancel();
    return;
  }
  // A table write the disk refused is told once, whichever write met it
  // first (vote mode's first write, say, then the engine's).
  if (refused_ && refused_->TableWriteFailed(text.toStdString())) return;
  formkit::MessageBox(text, MSGBOX_ICON_STOP);
}

void TMainForm::FormActivate(QObject*) {
  if (!CentralUnitPortFailed || PortFailureShown) return;
  PortFailureShown = true;
  formkit::MessageBox(LoadStr(strSerialPortUnusable), MSGBOX_ICON_STOP);
  DisableCentralUnitControls();
}

void TMainForm::FormShow(QObject*) {
  // Shown on a screen too small for it, its controls moved onto the
  // scrolled page: they are placed there.
  LayOutFrame();
  // The start-up's splash phase is over.
  if (Application* app = Application::Instance()) app->SetTag(0);
  MainFormTimer->SetEnabled(true);
  RestartAttendanceReader(false);
  // The show event comes before the window is on the desktop: the windows
  // left open follow it from the event loop.
  if (std::exchange(reopenWhenShown_, false)) QTimer::singleShot(0, this, [this] { ReopenWindowsAsLeft(); });
}

// ---- Commands ----

void TMainForm::ExitMenuClick(QObject*) {
  CloseAllowed = true;
  CloseSilently = false;
  close();
}

// The toolbar's Exit is File > Exit. Its own guard holds the step, so it
// calls the menu's handler rather than the menu item, whose guard would
// refuse it inside that step.
void TMainForm::CloseButtonClick(QObject* sender) { ExitMenuClick(sender); }

void TMainForm::SoftwareStatusMenuClick(QObject*) {
  SoftwareStatusMenu->SetChecked(!SoftwareStatusMenu->Checked());
  settings_.StatusFormShown = SoftwareStatusMenu->Checked();
  if (ProgramWindow* status = windows_ ? windows_->Find(QStringLiteral("StatusBox")) : nullptr) {
    if (SoftwareStatusMenu->Checked())
      status->Show();
    else
      status->Hide();
  }
}

void TMainForm::ConfigureMenuClick(QObject*) {
  if (!AskOperatorPassword()) return;
  if (meeting_.Status().ConferenceState() != ConferenceStatus::kNotStarted && !ConferenceChangeWarned) {
    // Asked once per run, whatever the first answer was.
    ConferenceChangeWarned = true;
    if (formkit::MessageBox(LoadStr(strChangesDuringConference), MSGBOX_ICON_WARNING, MSGBOX_BUTTONS_YES_NO, 1) !=
        kModalYes)
      return;
  }
  PortFailureShown = false;
  MainScPageControl->State().SetActivePage(&SpeakerListTabSheet->State());
  // The engine's deactivation and the restore before the dialog, and the
  // query after it, wait for the central unit, events processed: each is a
  // step of its own, so no other command runs inside it. The dialog between
  // them is the operator's.
  {
    const OperatorStep restoring;
    DisableCentralUnitControls();
    if (CentralUnitStatus == CU_QUERY_OK) RestoreCentralUnit();
  }
  if (ProgramWindow* configure = windows_ ? windows_->Find(QStringLiteral("Configure")) : nullptr)
    configure->ShowModal();
  const OperatorStep querying;
  CentralUnitStatus = QueryCentralUnit();
  if (CentralUnitStatus == CU_QUERY_OK)
    EnableCentralUnitControls();
  else
    DisableCentralUnitControls();
  // The page shown reloads what the dialog may have changed.
  if (TScTabSheet* page = MainScPageControl->State().ActivePage(); page && page->OnShow) page->OnShow();
}

void TMainForm::AboutMenuClick(QObject*) { ShowSplashAgain(); }

void TMainForm::UserInformationMenuClick(QObject*) {
  const bool show = !UserInformationMenu->Checked();
  UserInformationMenu->SetChecked(show);
  settings_.DisplayFormShown = show;
  AudienceDisplay* display = Display();
  if (!display) return;
  // With the display kept for votes only, the voting tab shows it.
  if (show && !settings_.OnlyShowMainDisplayDuringVote)
    display->ShowDisplay(DisplayOpener::Operator);
  else if (!show)
    display->HideDisplay();
}

void TMainForm::ManageDatabaseMenuClick(QObject*) {
  if (settings_.ProtectDatabaseManager && !AskOperatorPassword()) return;
  ProgramWindow* manage = windows_ ? windows_->Find(QStringLiteral("ManageDatabaseForm")) : nullptr;
  if (!manage || !folders_) return;
  ProgramWindow* editor = windows_->Find(QStringLiteral("EditSeatingForm"));
  const bool editorShown = EditSeatingListMenu->Checked();
  if (editor) editor->Hide();
  // The management window copies, renames and deletes database folders:
  // none of their tables may be open meanwhile.
  if (dm1_) dm1_->CloseTables();
  manage->ShowModal();
  if (dm1_) {
    dm1_->SetDatabaseFolder(folders_->DatabaseFolder);
    if (!dm1_->OpenTables() && !dm1_->LastError().empty())
      formkit::MessageBox(QString::fromStdString(dm1_->LastError()), MSGBOX_ICON_STOP);
  }
  if (editor && editorShown) editor->Show();
  if (TEditSeatingForm* seatingEditor = windows_->SeatingEditor()) seatingEditor->LoadColumnWidths();
  SetStatusPanelText(kDatabasePanel, QString::fromStdString(folders_->DisplayName(folders_->SelectedDatabaseIndex)));
  if (TDM3* dm3 = windows_->DataModule3()) dm3->RebuildSeatInformation();
  // Another database may hold other columns and fee types.
  agenda_->LoadAgendaColumnWidths();
  delegateList_->SetupDelegateGridColumns();
  delegateList_->LoadDelegateGridWidths();
  delegateList_->BuildFeeCache();
  // The toolbars follow the tables now open (or none), not the tab shown last.
  delegateList_->UpdateDelegateListButtons();
  agenda_->UpdateAgendaButtons();
}

void TMainForm::EditSeatingListMenuClick(QObject*) {
  if (settings_.ProtectSeatingTable && !AskOperatorPassword()) return;
  ProgramWindow* editor = windows_ ? windows_->Find(QStringLiteral("EditSeatingForm")) : nullptr;
  if (!editor) return;
  // The editor sets the menu's mark itself as it shows and hides.
  if (EditSeatingListMenu->Checked())
    editor->Hide();
  else
    editor->Show();
}

void TMainForm::ControlRollCallMenuClick(QObject*) {
  if (ProgramWindow* rollCall = windows_ ? windows_->Find(QStringLiteral("RollCallDashForm")) : nullptr)
    rollCall->ShowModal();
}

void TMainForm::TeleconferenceMenuClick(QObject*) {
  if (CentralUnitStatus != CU_QUERY_OK) return;
  if (!ProgramCentralUnitParameters().TelephoneFirmware() || !settings_.CentralUnitDTMFCapable) {
    formkit::MessageBox(LoadStr(strTeleconferenceNeedsFirmware), MSGBOX_ICON_INFORMATION);
    return;
  }
  const bool show = !TeleconferenceMenu->Checked();
  TeleconferenceMenu->SetChecked(show);
  if (ProgramWindow* telephone = windows_ ? windows_->Find(QStringLiteral("TeleconferenceForm")) : nullptr) {
    if (show)
      telephone->Show();
    else
      telephone->Hide();
  }
}

// ---- Closing ----

void TMainForm::FormCloseQuery(QObject*, bool& canClose) {
  if (!CloseAllowed) {
    Dialogs().ShowMessageBox(QStringLiteral("Not allowed to let system shut down!"), 0, MSGBOX_BUTTONS_OK, 0,
                             QStringLiteral("Vira"));
    canClose = false;
  } else if (CloseSilently) {
    // A silent close answers the session's end: a box here would hold it up
    // and sit unseen behind the window, so the log says it instead. A row
    // being typed is stored as on every way out; one still refused cannot
    // wait for the operator and is dropped, named in the log.
    if (EventLogger) EventLogger->Log(kSessionEndLogCode, false, "Shutting down silently!");
    delegateList_->StoreOrDropRowBeingTyped();
    agenda_->StoreOrDropRowBeingTyped();
    canClose = true;
  } else if (meeting_.Status().ConferenceState() != ConferenceStatus::kNotStarted) {
    formkit::MessageBox(LoadStr(strStopConferenceBeforeExit), MSGBOX_ICON_INFORMATION);
    canClose = false;
  } else if (!delegateList_->StoreRowBeingTyped() || !agenda_->StoreRowBeingTyped()) {
    // The row still refused keeps the window open on it; its box has said why.
    canClose = false;
  } else {
    canClose =
        formkit::MessageBox(LoadStr(strExitProgram), MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO, 1) == kModalYes;
  }
}

void TMainForm::FormClose(QObject*, CloseAction&) {
  if (setup_.closeBegins) setup_.closeBegins();
  // Whether the delegate units go off at the end, when the operator is asked.
  if (centralUnit_) centralUnit_->AskShutDownMode();
  audio_->SaveAudioPresetAtClose();
  SaveShownTabAtClose();
  ApplicationClosing = true;
  try {
    SettingsStore& registry = OpenedSettingsRegistry();
    SettingsBatch batch(registry);
    const QRect place = geometry();
    registry.WriteInteger(MainFormLeftValueName, place.left());
    registry.WriteInteger(MainFormTopValueName, place.top());
    registry.WriteInteger(MainFormWidthValueName, place.width());
    registry.WriteInteger(MainFormHeightValueName, place.height());
    registry.WriteInteger(DisplayFormShownValueName, UserInformationMenu->Checked() ? 1 : 0);
    registry.WriteInteger(StatusFormShownValueName, settings_.StatusFormShown ? 1 : 0);
    registry.WriteInteger(Registry_TeleconferenceFormShownValueName,
                          settings_.Registry_TeleconferenceFormShown ? 1 : 0);
    if (folders_) registry.WriteInteger(SelectedDatabaseValueName, folders_->SelectedDatabaseIndex);
    batch.Commit();
  } catch (const SettingsError& e) {
    // The window closes all the same; what could not be stored is said.
    formkit::MessageBox(QString::fromStdString(e.what()), MSGBOX_ICON_STOP);
  }
  // No queued call of the engine runs during the shut-down.
  if (centralUnit_) centralUnit_->EndCalls();
  settings_.AutomaticAttendance = AttendanceReaderSwitch::kFirstCall;
  RestartAttendanceReader(true);
}

bool TMainForm::PrepareSessionEnd() {
  CloseSilently = true;
  CloseAllowed = settings_.AllowWindowsToShutdownApplication;
  return CloseAllowed;
}

void TMainForm::StartConferenceAtProgramStart() {
  if (settings_.AutoStartConferenceAtApplicationStart && CentralUnitStatus == CU_QUERY_OK)
    conference_->StartConferenceNow();
}

void TMainForm::SessionEndRequested() {
  PrepareSessionEnd();
  CloseAfterStep();
}

void TMainForm::CloseAfterStep() {
  // A step under way (the stop, vote mode) ends first: closed inside it, the
  // window would end the conference's bookkeeping half done. A window the
  // operator closed meanwhile is not closed again.
  OperatorStep::AfterStep([form = QPointer<TMainForm>(this)] {
    if (form && form->isVisible()) form->close();
  });
}

void TMainForm::CloseBoxClicked() {
  if (OperatorStep::Running()) return;
  CloseAllowed = true;
  CloseSilently = false;
  close();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // The window system's close box (and its key): the operator's close, not
  // taken while a step runs.
  if (event->spontaneous()) {
    if (OperatorStep::Running()) {
      event->ignore();
      return;
    }
    CloseAllowed = true;
    CloseSilently = false;
  }
  // The close asks its questions and waits for the attendance reader, events
  // processed: a step, so that no command runs inside it and a session's end
  // given meanwhile waits for it.
  const OperatorStep closing;
  // A silent close shows no box at all: whatever would ask or tell takes its
  // default answer, and the event log keeps what it said.
  std::optional<dialogseam::UnseenBoxes> unseen;
  if (CloseSilently && CloseAllowed)
    unseen.emplace([](const dialogseam::BoxQuestion& box) {
      if (EventLogger)
        EventLogger->Log(kSessionEndLogCode, true, "Not shown at the silent close: " + box.text.toStdString());
    });
  Form::closeEvent(event);
}

}  // namespace vandrel
