#pragma once

#include <QString>

// The interface texts of the program, each in English, Traditional Chinese and Simplified Chinese.
// Entries keep the order of the original table; where one English text occurs several times the
// entries are distinct (each has its own users) and carry a number in order of appearance.
enum class Lang : int {
    SMSServiceAddress,
    Day,
    NormalSetup,
    Serch,
    Update,
    RegisterNetwork,
    Dynamic,
    English,
    Save,
    Save2,
    JianQuan,
    PUKCode,
    Calculation,
    Year,
    Edit,
    Flow,
    Setting,
    UnableToAutoUpdate,
    Exit,
    Serch2,
    Cancel,
    Auto,
    UpdateNow,
    Maximization,
    PinDian,
    Dialing,
    DefaultConnect,
    Undo,
    SpeedFlow,
    PhoneBook,
    PerOfAutoUpdate,
    IDOfNetWork,
    Network,
    Delete,
    Help,
    ModifyPIN,
    OfficePhone,
    ManualSelectionProfile,
    Multiplex,
    Add,
    ResetToInit,
    Network2,
    OutputToLocal,
    Number,
    PlaySound,
    CollectBox,
    SMSSaveModel,
    PlayMedia,
    Day2,
    TraditionalChinese,
    Group,
    ImportFromOutlook,
    LanguageSelection,
    Add2,
    EnableReportOfState,
    SynchronizationContact,
    AutoStartWhenTheLogins,
    ConnectFail,
    SelectOperate,
    SaveOK,
    Save3,
    Connecting,
    Disconnected,
    DeleteContact,
    MinimizeOnStartupProcedure,
    Exit2,
    Forward,
    OpenTheFile,
    Static,
    UserDataPathSettings,
    Update2,
    UserName,
    Hand,
    Return,
    UnablePIN,
    Serch3,
    History,
    Replay,
    LastTimsOfPIN,
    AutomaticallyConnectToTheInternet,
    EnablePIN,
    LastTimesOfPUK,
    SerchNetwork,
    Content,
    MainWindow,
    Name,
    SaveToSIM,
    NotifyOfNewMessage,
    Cancel2,
    Register,
    SaveToLocal,
    InputNameOrPhoneNumber,
    Save4,
    EditContact,
    Email,
    BootSettings,
    UserPassword,
    OutAllSMS,
    Close,
    InBox,
    HomePhone,
    AddContact,
    Down,
    AutoSelectProfile,
    SimplifiedChinese,
    Delete2,
    ConnectTime,
    NoDataFoundCardPleaseInsertTheDataCard,
    SendBox,
    Connection,
    SMSEnableTime,
    ShortMessage,
    Local,
    Browse,
    PINCode,
    Minimization,
    UseIt,
    Month,
    Save5,
    DraftBox,
    CheckPin,
    ProfileName,
    Speed,
    Reportbox,
    Connected,
    ConnectOK,
    DustbinBox,
    Time,
    Up,
    // Footer of every window frame: the operator's online hall and its service numbers.
    WebHall,
    ServiceNumbers,

    // Texts added beyond the original table.
    FirstExtra,
    Disconnect = FirstExtra, // title of the dial dialog while hanging up
    Disconnecting,
    DisconnectFail,
    DisconnectOK,
    SimulatedCard,         // the notice shown while the program runs on the card simulator
    DataFolderNotWritable, // %1 the folder, %2 the reason
    SettingsDamaged,       // AppSetting.ini could not be read and was set aside
    // Phone book
    PhoneBookUnavailable, // the database cannot be opened; %1 the reason
    ExportHeaderOnly,
    ExportWriteFailed, // %1 the file, %2 the reason
    ImportSource,      // label of the address-book chooser
    ImportNoSource,
    ImportSourceMissing,  // %1 the path
    ImportUnreadable,     // %1 the path
    ImportTooLarge,       // %1 the path
    ImportNotVCard,       // %1 the path
    ImportDatabaseFailed, // %1 the reason
    SimReading,
    SimReadFailed,  // %1 the card's answer
    SimNamesCut,    // %1 the length, %2 the names
    SimWriteFailed, // %1 the card's answer
    // Footer notices of the card's state, and the title bar's signal.
    CardNotResponding,
    SimNeedsPin,
    SimNeedsPuk,
    NoSimCard,
    NoSignal,
    // USSD requests the network ends without an answer.
    UssdNotSupported,
    UssdNetworkTimeout,
    // Short messages
    SmsDelivered,
    SmsDeliveryPending,
    SmsDeliveryFailed,
    SmsUnread,
    SmsStoreFailed,
    SmsMailboxDamaged,
    SmsFileNotWritten,
    SmsSendFailed,
    SmsSending,
    SmsCounter,
    SmsCardNotReady,
    SmsCardRefused,
    SmsNoRecipient,
    // Settings
    AutostartFailed, // %1 = the reason
    UserDataFileChoose,
    UserDataFileBad,    // %1 the path
    ProfileWriteFailed, // %1 the reason
    ProfileBadText,
    ApnLookup, // button
    ApnLookingUp,
    ApnNoOperator, // %1 the card's answer
    ApnNotKnown,   // %1 MCC and MNC
    ApnDatabaseMissing,
    ApnChoose,       // %1 the network
    PinAttemptsLeft, // %1 PIN, %2 PUK
    PinLastAttempt,
    PukLastAttempt,
    PinFormat,
    PukFormat,
    PinCardFailed, // %1 the card's answer
    NetIdFormat,
    NetScanning,
    NetScanCancelled,
    NetScanFailed, // %1 the card's answer
    NetScanDone,   // %1 count
    NetCurrent,
    NetAvailable,
    NetForbidden,
    NetUnknown,
    NetNoHistory,
    NetRegistration, // %1 operator, %2 mode
    NetNotRegistered,
    NetModeAuto,
    NetModeManual,
    SmsCardReadFailed,  // %1 the card's answer
    SmsCardWriteFailed, // %1 the card's answer
    ServiceCentreFormat,
    NewPINCode,
    FrequencyFormat,
    // Updater
    UpdateNotice, // title of the updater's notices
    UpdateTitle,
    CreateFileFailed,
    ServerConnectFailed,
    LatestVersion,
    AskUpdate,
    DownloadingUpdate,
    AskInstall,
    InstallerStartFailed,
    UpdateNowAgain, // the update button once a run is over
    UpdateCancelled,
    UpdateNoAddress,
    UpdateBadAddress, // %1 the address
    UpdateUnreachable,
    UpdateLoginRefused,
    UpdateFileMissing, // %1 the file
    UpdateTimedOut,
    UpdateTooLarge, // %1 the file
    UpdateUnverified,
    UpdateSftpUnavailable,
    UpdateNoVersion,
    UpdateBadRelease,
    UpdateChecksumMismatch, // %1 the file
    UpdateAvailable,        // %1 the version
    // main window and card
    NoticeTitle,
    CardGoneWhileConnected,
    CardNotReadyToConnect, // %1 what the card lacks
    PinPromptTitle,
    PinPromptText, // %1 attempts left
    PukPromptText, // %1 attempts left
    PinPromptPin,
    PinPromptPuk,
    PinPromptNewPin,
    PinPromptConfirm,
    PinPromptFormat,
    PukPromptFormat,
    PinPromptMismatch,
    PinPromptWrong,  // %1 attempts left
    PinPromptFailed, // %1 the reason
    PinPromptOk,
    // settings: connection profiles, PIN, network registration, update login
    AuthTypeLabel,
    AuthPap,
    AuthChap,
    AuthPapOrChap,
    AuthNone,
    IpTypeLabel,
    IpTypeV4,
    IpTypeV6,
    IpTypeV4V6,
    ProfileDynamicLogin,
    ConfirmPINCode,
    PinConfirmMismatch,
    PinLockOn,
    PinLockOff,
    PinLockBlocked,
    PinLockUnknown,
    NetRegForbidden,
    NetRegNoService,
    NetRegTimeout,
    AskUpdateVersions, // %1 the installed version, %2 the offered one
    UpdateNoInstalledVersion,
    UpdateLoginRefusedUser, // %1 the user
    UpdateLoginRefusedBoth, // %1 the updater's user
    // phone book
    ContactsDeleteAsk,     // %1 how many, %2 their names
    ContactsMoreNames,     // %1 how many names are not listed
    Ungrouped,             // the choice of no group, and the picker's node of contacts in no group
    SimFull,               // %1 the SIM's number of places
    SimBusy,               // a SIM command is under way
    SimNameTooLong,        // %1 the length, %2 the name
    ImportFromAddressBook, // tool tip of the import button
    ReloadContacts,        // tool tip of the reload button
    // messages
    SmsAllFolders,
    SmsFolder,
    SmsSearchHint,
    SmsNotANumber,   // %1 the refused recipients
    SmsExportFailed, // %1 the file, %2 the reason
    // signed updates
    UpdateUnsigned, // %1 why
    UpdateNoReleaseKey,
    UpdateNotRelease, // %1 what differs
    // language pass: texts that windows showed in one language only, the help window
    SettingsFileMissing,
    ProfileFileMissing,
    NewMessageArrived,
    ErrorTitle,
    WarningTitle,
    DoneTitle,
    SuccessTitle,
    DatabaseOpenFailed,
    NameEmpty,
    MobileEmpty,
    ContactExists,
    ContactAdded,
    ContactAddFailed,
    ContactChanged,
    ContactChangeFailed,
    Deleted,
    DeleteFailed,
    SelectAll,
    CopyToMenu,
    MoveToMenu,
    SendMessageMenu,
    NewGroup,
    EditGroup,
    DeleteGroup,
    DeleteGroupAsk,
    CopyToGroup,
    MoveToGroup,
    GroupMissing,
    ExportCsv,
    CsvFilter,
    ExportDone,
    ExportFailed,
    ResultTitle,
    ResultTotal,
    ResultSucceeded,
    ResultFailed,
    Ok,
    GroupNameLabel,
    GroupNameEmpty,
    GroupExists,
    FieldMapping,
    FieldMappingHint,
    FieldValue,
    FieldFrom,
    FieldColumn,
    ImportingDatabase,
    FieldName,
    FieldMobile,
    FieldOffice,
    FieldHome,
    FieldEmail,
    FieldNote,
    Validity30Minutes,
    Validity12Hours,
    Validity24Hours,
    ValidityMaximum,
    NetworkSettingsTitle,
    SettingApplied,
    SettingFailed,
    NetIdEmpty,
    DefaultProfileSuffix,
    NewProfileName,
    ProfileNameEmpty,
    ProfileExists,
    PinCheckTitle,
    PinEnableTitle,
    PinDisableTitle,
    PinChangeTitle,
    OperationSucceeded,
    OperationFailed,
    SendMessageTitle,
    ReplyMessageTitle,
    ForwardMessageTitle,
    RecipientsLabel,
    ContactsButton,
    Send,
    ComposeCounter,
    PickContactsTitle,
    SmsNew,
    SmsSaveNumber,
    SmsClear,
    SmsRestore,
    SmsExportSelected,
    SimCardMenu,
    SimCardFolder,
    MoveToSub,
    MoveAllToSub,
    CopyToSub,
    CopyAllToSub,
    SmsStateColumn,
    SmsBoxColumn,
    HelpTitle,
    HelpText,
    HelpStatistics,
    // Service codes (USSD)
    UssdTitle,
    UssdLink,
    UssdPrompt,
    UssdEnd,
    UssdYou,
    UssdNetwork,
    UssdWaiting,
    UssdAsks,
    UssdNetworkEnded,
    UssdEnded,
    UssdFailed,
    UssdBadCode,
    // Delivery of a sent message
    SmsDeliveredAt,
    SmsWaitingForReport,
    // statistics window: the usage chart; phone book: the vCard export
    SpeedCurveTab,
    UsageTab,
    UsageByDay,   // the chart shows the days of a month
    UsageByMonth, // the chart shows the months of a year
    UsageTotal,
    UsageNoTraffic,
    UsageBarTip, // %1 the day or month, %2 download, %3 upload
    MonthJanuary,
    MonthFebruary,
    MonthMarch,
    MonthApril,
    MonthMay,
    MonthJune,
    MonthJuly,
    MonthAugust,
    MonthSeptember,
    MonthOctober,
    MonthNovember,
    MonthDecember,
    ExportVCard, // tool tip of the button and title of the save dialog
    ExportVCardTicked,
    ExportVCardAll,
    VCardFilter,
    ExportNothing,
    ExportVCardDone, // %1 how many, %2 the file
    // statistics window: the monthly data and time limits; desktop notifications
    LimitsTab, // the statistics window's settings tab
    LimitData,
    LimitCounted,
    LimitCountBoth,
    LimitCountDown,
    LimitCountUp,
    LimitTime,
    LimitHours, // suffix of the time allowance
    LimitNone,  // an allowance of 0
    LimitStartDay,
    LimitWarnAt,
    LimitHangUp,
    LimitDataLeft,     // %1 what is left, %2 the allowance
    LimitTimeLeft,     // %1 what is left, %2 the allowance
    LimitTitle,        // title of the warnings
    LimitDataWarning,  // %1 the share used, %2 what is left
    LimitDataReached,  // %1 the allowance
    LimitTimeWarning,  // %1 the share used, %2 what is left
    LimitTimeReached,  // %1 the allowance
    LimitAskHangUp,    // follows the limit's text
    LimitHangUpFailed, // %1 the reason
    NotifyNewMessage,  // %1 the sender's name, or the number
    NotifyLinkDroppedTitle,
    NotifyLinkDropped,
    // settings: how the program reaches the card; the about box says which road is in use
    CardAccessTitle,
    CardAccessLabel,
    CardAccessAutomatic,
    CardAccessModemManager,
    CardAccessDirect,
    CardAccessInUse, // %1 the road
    CardRoadModemManager,
    CardRoadDirect,
    CardRoadUndecided,
    CardAccessWhileConnected,
    Count_,
};

// Language columns, the values of LangID.
inline constexpr int LangEnglish = 0;
inline constexpr int LangTraditional = 1;
inline constexpr int LangSimplified = 2;
inline constexpr int LangCount = 3;

// Decodes the current language's texts once. Safe to call more than once; the first read does it too.
void initLang();

// The text of an entry in the column LangID; an out-of-range LangID reads the English column. A language's
// texts are decoded at its first read and kept.
QString langText(Lang entry, int langId);

// The same text decoded for this call alone, keeping nothing: for a look at a language the session does not
// show (the font warm-up measures the Chinese captions).
QString decodedLangText(Lang entry, int langId);

// The language of the process-wide settings record (Simplified Chinese before the record exists).
int currentLangId();

// The text of an entry in the language of the process-wide settings record (Simplified Chinese before
// the record exists).
QString langText(Lang entry);

// A text of the table, in whichever language it was taken, in the current language; any other text as it
// is. Windows set their texts again this way when the language changes at run time.
QString retranslated(const QString& text);

// The operator configuration shown in the footer; one place to change it.
struct OperatorInfo {
    const char* webAddress;
};
const OperatorInfo& operatorInfo();
