/*
 * Holds every interface text of the program in several languages and serves it by entry and
 * language. kTable keeps one row per Lang entry as UTF-8 literals. Each language's column is
 * decoded into QStrings only on first need and is then shared by every later lookup. langText
 * reads the current language from the published settings record on each call, so a changed LangID
 * shows on the next lookup with nothing to reset. decodedLangText decodes a single text without
 * building a column. retranslated finds the row of a text already shown in any language and
 * answers in the current language.
 */
#include "LangTable.h"

#include "AppSettings.h"

#include <QList>

#include <array>

namespace {

// One row of the table: the same text once per language slot. A row with more texts than LangCount
// fails to compile, and the static_assert below ties the row count to Lang::Count_. That makes a
// row's position in kTable its Lang value.
struct Entry {
    // Pointers to string literals, which live for the whole run, so the table owns no memory and
    // can be constexpr with no construction at start-up.
    const char* text[LangCount];
};

// clang-format off
constexpr Entry kTable[] = {
    {{"Message service centre", "短信中心號碼", "短信中心号码"}}, // SMSServiceAddress
    {{"Days", "天", "天"}}, // Day
    {{"General", "常規設置", "常规设置"}}, // NormalSetup
    {{"Search", "搜索", "搜索"}}, // Serch
    {{"       Update", "       升級", "       升级"}}, // Update
    {{"Network registration", "註冊網絡", "注册网络"}}, // RegisterNetwork
    {{"Dynamic", "動態", "动态"}}, // Dynamic
    {{"English", "英語", "英语"}}, // English
    {{"Save", "保存", "保存"}}, // Save
    {{"Save", "保存", "保存"}}, // Save2
    {{"Authentication", "鑒權", "鉴权"}}, // JianQuan
    {{"PUK code", "PUK碼", "PUK码"}}, // PUKCode
    {{"Statistics", "統計", "统计"}}, // Calculation
    {{"Year", "本年", "本年"}}, // Year
    {{"Edit", "編輯", "编辑"}}, // Edit
    {{"Traffic", "流量", "流量"}}, // Flow
    {{"Settings", "設置", "设置"}}, // Setting
    {{"No automatic updates", "禁止自動升級", "禁止自动升级"}}, // UnableToAutoUpdate
    {{"Exit", "退出", "退出"}}, // Exit
    {{"Find", "查找", "查找"}}, // Serch2
    {{"Cancel", "取消", "取消"}}, // Cancel
    {{"Auto", "自動", "自动"}}, // Auto
    {{"Update Now", "立即升級", "立即升级"}}, // UpdateNow
    {{"Maximise", "最大化", "最大化"}}, // Maximization
    {{"Frequency band", "頻點", "频点"}}, // PinDian
    {{"Dial-up", "撥號", "拨号"}}, // Dialing
    {{"Set as default", "默認連接", "默认连接"}}, // DefaultConnect
    {{"Undo", "撤銷", "撤销"}}, // Undo
    {{"Traffic statistics", "流量信息", "流量信息"}}, // SpeedFlow
    {{"Phone book", "電話簿", "电话簿"}}, // PhoneBook
    {{"Automatic update interval", "自動升級周期", "自动升级周期"}}, // PerOfAutoUpdate
    {{"Network ID", "網絡ID", "网络ID"}}, // IDOfNetWork
    {{"       Network", "       網絡", "       网络"}}, // Network
    {{"Delete", "刪除", "删除"}}, // Delete
    {{"Help", "幫助", "帮助"}}, // Help
    {{"Change PIN", "修改PIN碼", "修改PIN码"}}, // ModifyPIN
    {{"Office phone", "辦公電話", "办公电话"}}, // OfficePhone
    {{"Choose the profile by hand", "手動選擇配置", "手动选择配置"}}, // ManualSelectionProfile
    {{"Redial", "重撥", "重拨"}}, // Multiplex
    {{"Add", "添加", "添加"}}, // Add
    {{"Restore defaults", "恢復默認設置", "恢复默认设置"}}, // ResetToInit
    {{"Network", "網絡", "网络"}}, // Network2
    {{"Export to a file", "導出到本地", "导出到本地"}}, // OutputToLocal
    {{"Number", "電話號碼", "电话号码"}}, // Number
    {{"Play sound", "播放提示音", "播放提示音"}}, // PlaySound
    {{"Favourites", "收藏夾", "收藏夹"}}, // CollectBox
    {{"Where messages are kept", "短信保存位置", "短信保存位置"}}, // SMSSaveModel
    {{"Play a media file", "播放媒體", "播放媒体"}}, // PlayMedia
    {{"Day", "本日", "本日"}}, // Day2
    {{"Traditional Chinese", "繁體中文", "繁体中文"}}, // TraditionalChinese
    {{"Group", "分組", "分组"}}, // Group
    {{"Import from Outlook", "從Outlook導入", "从Outlook导入"}}, // ImportFromOutlook
    {{"Language selection", "語言選擇", "语言选择"}}, // LanguageSelection
    {{"New", "新建", "新建"}}, // Add2
    {{"Ask for delivery reports", "啟用狀態報告", "启用状态报告"}}, // EnableReportOfState
    {{"Synchronise contacts", "同步聯繫人", "同步联系人"}}, // SynchronizationContact
    {{"Start when I log in", "登錄時自動啟動", "登录时自动启动"}}, // AutoStartWhenTheLogins
    {{"Connection failed...", "連接失敗...", "连接失败..."}}, // ConnectFail
    {{"Choose an action", "選擇操作", "选择操作"}}, // SelectOperate
    {{"Saved", "保存成功", "保存成功"}}, // SaveOK
    {{"Save", "保存", "保存"}}, // Save3
    {{"Connecting...", "正在撥號...", "正在拨号..."}}, // Connecting
    {{"Disconnected", "網絡已斷開", "网络已断开"}}, // Disconnected
    {{"Delete Contact", "刪除聯繫人", "删除联系人"}}, // DeleteContact
    {{"Start minimised", "啟動時最小化", "启动时最小化"}}, // MinimizeOnStartupProcedure
    {{"Exit", "退出", "退出"}}, // Exit2
    {{"Forward", "轉發", "转发"}}, // Forward
    {{"Open file", "打開文件", "打开文件"}}, // OpenTheFile
    {{"Static", "靜態", "静态"}}, // Static
    {{"User data", "用戶數據路徑設置", "用户数据路径设置"}}, // UserDataPathSettings
    {{"Update", "升級", "升级"}}, // Update2
    {{"User name", "用戶名", "用户名"}}, // UserName
    {{"Manual", "手動", "手动"}}, // Hand
    {{"Back", "返回", "返回"}}, // Return
    {{"Disable PIN", "禁用PIN碼", "禁用PIN码"}}, // UnablePIN
    {{"Search", "查詢", "查询"}}, // Serch3
    {{"History", "歷史記錄", "历史记录"}}, // History
    {{"Reply", "回復", "回复"}}, // Replay
    {{"PIN attempts left:", "PIN剩餘次數:", "PIN剩余次数:"}}, // LastTimsOfPIN
    {{"Automatically connect to the Internet", "自動連接網絡", "自动连接网络"}}, // AutomaticallyConnectToTheInternet
    {{"Enable PIN", "啟用PIN碼", "启用PIN码"}}, // EnablePIN
    {{"PUK attempts left:", "PUK剩餘次數:", "PUK剩余次数:"}}, // LastTimesOfPUK
    {{"Search for networks", "搜索網絡", "搜索网络"}}, // SerchNetwork
    {{"Content", "內容", "内容"}}, // Content
    {{"Main Window", "主窗口", "主窗口"}}, // MainWindow
    {{"Name", "姓名", "姓名"}}, // Name
    {{"Save to SIM", "保存到SIM卡", "保存到SIM卡"}}, // SaveToSIM
    {{"Notify me of new messages", "新短信提醒", "新短信提醒"}}, // NotifyOfNewMessage
    {{"Cancel", "取消", "取消"}}, // Cancel2
    {{"Register", "註冊", "注册"}}, // Register
    {{"Save on this computer", "保存到本地", "保存到本地"}}, // SaveToLocal
    {{"Enter a name or phone number", "輸入姓名或電話號碼", "输入姓名或电话号码"}}, // InputNameOrPhoneNumber
    {{"Save", "保存", "保存"}}, // Save4
    {{"Edit Contact", "編輯聯繫人", "编辑联系人"}}, // EditContact
    {{"Email", "電子郵件", "电子邮件"}}, // Email
    {{"Start-up", "啟動設置", "启动设置"}}, // BootSettings
    {{"User password", "用戶密碼", "用户密码"}}, // UserPassword
    {{"Export all messages", "導出所有短信", "导出所有短信"}}, // OutAllSMS
    {{"Close", "關閉", "关闭"}}, // Close
    {{"Inbox", "收件箱", "收件箱"}}, // InBox
    {{"Home phone", "住宅電話", "住宅电话"}}, // HomePhone
    {{"Add Contact", "添加聯繫人", "添加联系人"}}, // AddContact
    {{"Download", "下載", "下载"}}, // Down
    {{"Choose the profile automatically", "自動選擇配置", "自动选择配置"}}, // AutoSelectProfile
    {{"Simplified Chinese", "簡體中文", "简体中文"}}, // SimplifiedChinese
    {{"Delete", "刪除", "删除"}}, // Delete2
    {{"Time online", "連接時間", "连接时间"}}, // ConnectTime
    {{"No data card found. Please insert the data card.", "沒有發現數據卡,請插入數據卡", "没有发现数据卡,请插入数据卡"}}, // NoDataFoundCardPleaseInsertTheDataCard
    {{"Sent", "發件箱", "发件箱"}}, // SendBox
    {{"Connect", "網絡連接", "网络连接"}}, // Connection
    {{"Message validity", "短信有效期", "短信有效期"}}, // SMSEnableTime
    {{"Messages", "短消息", "短消息"}}, // ShortMessage
    {{"This computer", "本地", "本地"}}, // Local
    {{"Browse", "瀏覽", "浏览"}}, // Browse
    {{"PIN code", "PIN碼", "PIN码"}}, // PINCode
    {{"Minimise", "最小化", "最小化"}}, // Minimization
    {{"Apply", "應用", "应用"}}, // UseIt
    {{"Month", "本月", "本月"}}, // Month
    {{"Save", "保存", "保存"}}, // Save5
    {{"Drafts", "草稿箱", "草稿箱"}}, // DraftBox
    {{"Verify PIN", "驗證PIN碼", "验证PIN码"}}, // CheckPin
    {{"Profile Name", "配置名稱", "配置名称"}}, // ProfileName
    {{"Speed", "速率", "速率"}}, // Speed
    {{"Delivery reports", "報告箱", "报告箱"}}, // Reportbox
    {{"Connected", "網絡已連接", "网络已连接"}}, // Connected
    {{"Connected...", "連接成功...", "连接成功..."}}, // ConnectOK
    {{"Deleted", "垃圾箱", "垃圾箱"}}, // DustbinBox
    {{"Time", "時間", "时间"}}, // Time
    {{"Upload", "上傳", "上传"}}, // Up
    // WebHall
    {{"Online hall", "網上營業廳", "网上营业厅"}},
    // ServiceNumbers
    {{"●Service: 10000 ●Hotline: 10001 ●Top-up: 10002", "●服務電話: 10000 ●客服熱線: 10001 ●充值專線: 10002",
      "●服务电话: 10000 ●客服热线: 10001 ●充值专线: 10002"}},
    // Disconnect
    {{"Disconnect", "斷開", "断开"}},
    // Disconnecting
    {{"Disconnecting....", "正在斷開連接....", "正在断开连接...."}},
    // DisconnectFail
    {{" Disconnect failed...", " 斷開失敗...", " 断开失败..."}},
    // DisconnectOK
    {{" Disconnected...", " 已斷開...", " 已断开..."}},
    // SimulatedCard
    {{"Running on the simulated card", "正在使用模擬數據卡", "正在使用模拟数据卡"}},
    // DataFolderNotWritable
    {{"The data folder %1 cannot be written (%2). The program runs on, but settings, traffic totals, messages and the log are not saved until the folder can be written.",
      "無法寫入數據文件夾 %1（%2）。程序繼續運行，但在該文件夾可寫入之前，設置、流量統計、短信和日誌都不會保存。",
      "无法写入数据文件夹 %1（%2）。程序继续运行，但在该文件夹可写入之前，设置、流量统计、短信和日志都不会保存。"}},
    // SettingsDamaged
    {{"The settings file AppSetting.ini was damaged. It has been kept as AppSetting.ini.damaged, and the default settings are used.",
      "設置文件 AppSetting.ini 已損壞。原文件已保存為 AppSetting.ini.damaged，現使用默認設置。",
      "设置文件 AppSetting.ini 已损坏。原文件已保存为 AppSetting.ini.damaged，现使用默认设置。"}},
    // PhoneBookUnavailable
    {{"The phone book cannot be opened: %1", "無法打開電話簿：%1", "无法打开电话簿：%1"}},
    // ExportHeaderOnly
    {{"No contact was checked, so only the header line was written.", "沒有選中聯繫人，只寫入了標題行。",
      "没有选中联系人，只写入了标题行。"}},
    // ExportWriteFailed
    {{"%1 could not be written: %2", "無法寫入 %1：%2", "无法写入 %1：%2"}},
    // ImportSource
    {{"Address book (vCard file or folder):", "通訊錄（vCard 文件或文件夾）：", "通讯录（vCard 文件或文件夹）："}},
    // ImportNoSource
    {{"Choose a vCard file or a folder of vCard files first.", "請先選擇 vCard 文件或存放 vCard 文件的文件夾。",
      "请先选择 vCard 文件或存放 vCard 文件的文件夹。"}},
    // ImportSourceMissing
    {{"%1 does not exist.", "%1 不存在。", "%1 不存在。"}},
    // ImportUnreadable
    {{"%1 cannot be read.", "無法讀取 %1。", "无法读取 %1。"}},
    // ImportTooLarge
    {{"%1 is too large to import.", "%1 太大，無法導入。", "%1 太大，无法导入。"}},
    // ImportNotVCard
    {{"No vCard contact was found in %1.", "在 %1 中沒有找到 vCard 聯繫人。", "在 %1 中没有找到 vCard 联系人。"}},
    // ImportDatabaseFailed
    {{"The contacts could not be saved: %1", "無法保存聯繫人：%1", "无法保存联系人：%1"}},
    // SimReading
    {{"Reading the SIM phone book...", "正在讀取SIM卡電話簿...", "正在读取SIM卡电话簿..."}},
    // SimReadFailed
    {{"The SIM phone book could not be read: %1", "無法讀取SIM卡電話簿：%1", "无法读取SIM卡电话簿：%1"}},
    // SimNamesCut
    {{"The SIM keeps names of at most %1 characters. These names will be cut:\n%2\nContinue?",
      "SIM卡的姓名最多 %1 個字符，以下姓名將被截短：\n%2\n是否繼續？",
      "SIM卡的姓名最多 %1 个字符，以下姓名将被截短：\n%2\n是否继续？"}},
    // SimWriteFailed
    {{"The SIM refused an entry: %1", "SIM卡拒絕了一個條目：%1", "SIM卡拒绝了一个条目：%1"}},
    // CardNotResponding
    {{"Card not responding", "數據卡無響應", "数据卡无响应"}},
    // SimNeedsPin
    {{"SIM locked: enter the PIN on the PIN page of the settings", "SIM卡已鎖定：請在設置的PIN碼頁面輸入PIN碼",
      "SIM卡已锁定：请在设置的PIN码页面输入PIN码"}},
    // SimNeedsPuk
    {{"SIM blocked: enter the PUK on the PIN page of the settings", "SIM卡已被鎖死：請在設置的PIN碼頁面輸入PUK碼",
      "SIM卡已被锁死：请在设置的PIN码页面输入PUK码"}},
    // NoSimCard
    {{"No SIM card in the data card", "數據卡中沒有SIM卡", "数据卡中没有SIM卡"}},
    // NoSignal
    {{"No signal", "無信號", "无信号"}},
    // UssdNotSupported
    {{"The network does not support this request", "網絡不支持該請求", "网络不支持该请求"}},
    // UssdNetworkTimeout
    {{"The network did not answer the request in time", "網絡未及時響應該請求", "网络未及时响应该请求"}},
    // Short messages
    // SmsDelivered
    {{"Delivered", "已送達", "已送达"}},
    // SmsDeliveryPending
    {{"Not delivered yet: the service centre is still trying", "尚未送達：短信中心仍在嘗試", "尚未送达：短信中心仍在尝试"}},
    // SmsDeliveryFailed
    {{"Not delivered: the service centre gave up", "未能送達：短信中心已放棄", "未能送达：短信中心已放弃"}},
    // SmsUnread
    {{"%1 new", "%1 條未讀", "%1 条未读"}},
    // SmsStoreFailed
    {{"The messages could not be stored: %1", "短信無法保存：%1", "短信无法保存：%1"}},
    // SmsMailboxDamaged
    {{"%1 is damaged. The messages that could be read were kept; the file is kept as %1.damaged.", "%1 已損壞。可讀取的短信已保留，原文件另存為 %1.damaged。", "%1 已损坏。可读取的短信已保留，原文件另存为 %1.damaged。"}},
    // SmsFileNotWritten
    {{"%1 could not be written: %2", "無法寫入 %1：%2", "无法写入 %1：%2"}},
    // SmsSendFailed
    {{"Not sent: %1", "未發送：%1", "未发送：%1"}},
    // SmsSending
    {{"Sending message %1 of %2", "正在發送第 %1 條，共 %2 條", "正在发送第 %1 条，共 %2 条"}},
    // SmsCounter
    {{"%1 characters, %2 parts", "%1 個字符，%2 條", "%1 个字符，%2 条"}},
    // SmsCardNotReady
    {{"The card cannot send now: no network, or the SIM waits for its PIN", "數據卡目前無法發送：無網絡或SIM卡等待PIN碼", "数据卡目前无法发送：无网络或SIM卡等待PIN码"}},
    // SmsCardRefused
    {{"The card refused: %1", "數據卡拒絕了操作：%1", "数据卡拒绝了操作：%1"}},
    // SmsNoRecipient
    {{"Enter at least one recipient", "請輸入至少一個收件人", "请输入至少一个收件人"}},
    // Settings
    // AutostartFailed
    {{"The start at login could not be set: %1", "無法設置登錄時啟動：%1", "无法设置登录时启动：%1"}},
    // UserDataFileChoose
    {{"User data file", "用戶數據文件", "用户数据文件"}},
    // UserDataFileBad
    {{"%1 cannot be used as the user data file: choose a .db3 file in a folder that exists.", "%1 不能用作用戶數據文件：請選擇已存在文件夾中的 .db3 文件。", "%1 不能用作用户数据文件：请选择已存在文件夹中的 .db3 文件。"}},
    // ProfileWriteFailed
    {{"Profile.ini could not be written: %1", "無法寫入 Profile.ini：%1", "无法写入 Profile.ini：%1"}},
    // ProfileBadText
    {{"The access point, user name and password may hold printable characters only (no quotes in the access point).", "接入點、用戶名和密碼只能包含可打印字符（接入點中不能有引號）。", "接入点、用户名和密码只能包含可打印字符（接入点中不能有引号）。"}},
    // ApnLookup
    {{"Look up", "查詢", "查询"}},
    // ApnLookingUp
    {{"Looking up the access point...", "正在查詢接入點...", "正在查询接入点..."}},
    // ApnNoOperator
    {{"The operator of the SIM could not be read: %1", "無法讀取SIM卡的運營商：%1", "无法读取SIM卡的运营商：%1"}},
    // ApnNotKnown
    {{"No access point is known for the network %1.", "沒有網絡 %1 的接入點資料。", "没有网络 %1 的接入点资料。"}},
    // ApnDatabaseMissing
    {{"The access point database is not installed (package mobile-broadband-provider-info).", "未安裝接入點數據庫（mobile-broadband-provider-info 軟件包）。", "未安装接入点数据库（mobile-broadband-provider-info 软件包）。"}},
    // ApnChoose
    {{"The network %1 has several access points. Choose one:", "網絡 %1 有多個接入點，請選擇：", "网络 %1 有多个接入点，请选择："}},
    // PinAttemptsLeft
    {{"Attempts left: PIN %1, PUK %2", "剩餘次數：PIN %1，PUK %2", "剩余次数：PIN %1，PUK %2"}},
    // PinLastAttempt
    {{"This is the last PIN attempt: a wrong PIN locks the SIM until its PUK is entered. Send it?", "這是最後一次PIN嘗試：PIN錯誤將鎖定SIM卡，需輸入PUK才能解鎖。是否發送？", "这是最后一次PIN尝试：PIN错误将锁定SIM卡，需输入PUK才能解锁。是否发送？"}},
    // PukLastAttempt
    {{"This is the last PUK attempt: a wrong PUK blocks the SIM for good. Send it?", "這是最後一次PUK嘗試：PUK錯誤將永久鎖死SIM卡。是否發送？", "这是最后一次PUK尝试：PUK错误将永久锁死SIM卡。是否发送？"}},
    // PinFormat
    {{"A PIN has 4 to 8 digits.", "PIN碼為4到8位數字。", "PIN码为4到8位数字。"}},
    // PukFormat
    {{"A PUK has 8 digits.", "PUK碼為8位數字。", "PUK码为8位数字。"}},
    // PinCardFailed
    {{"The card did not answer: %1", "數據卡沒有響應：%1", "数据卡没有响应：%1"}},
    // NetIdFormat
    {{"A network ID is 5 or 6 digits (country and network code).", "網絡ID為5或6位數字（國家碼和網絡碼）。", "网络ID为5或6位数字（国家码和网络码）。"}},
    // NetScanning
    {{"Searching for networks; this can take a few minutes...", "正在搜索網絡，可能需要幾分鐘...", "正在搜索网络，可能需要几分钟..."}},
    // NetScanCancelled
    {{"The search was cancelled.", "搜索已取消。", "搜索已取消。"}},
    // NetScanFailed
    {{"The search failed: %1", "搜索失敗：%1", "搜索失败：%1"}},
    // NetScanDone
    {{"%1 networks found.", "找到 %1 個網絡。", "找到 %1 个网络。"}},
    // NetCurrent
    {{"current", "當前", "当前"}},
    // NetAvailable
    {{"available", "可用", "可用"}},
    // NetForbidden
    {{"forbidden", "禁止", "禁止"}},
    // NetUnknown
    {{"unknown", "未知", "未知"}},
    // NetNoHistory
    {{"No network has been registered on yet.", "尚未註冊過任何網絡。", "尚未注册过任何网络。"}},
    // NetRegistration
    {{"Registered on: %1 (%2)", "已註冊：%1（%2）", "已注册：%1（%2）"}},
    // NetNotRegistered
    {{"Not registered", "未註冊", "未注册"}},
    // NetModeAuto
    {{"automatic", "自動", "自动"}},
    // NetModeManual
    {{"manual", "手動", "手动"}},
    // SmsCardReadFailed
    {{"The card's message settings could not be read: %1", "無法讀取數據卡的短信設置：%1", "无法读取数据卡的短信设置：%1"}},
    // SmsCardWriteFailed
    {{"The card did not take the message settings: %1", "數據卡未接受短信設置：%1", "数据卡未接受短信设置：%1"}},
    // ServiceCentreFormat
    {{"A service centre number is an optional '+' and 3 to 20 digits.", "短信中心號碼為可選的“+”加3到20位數字。", "短信中心号码为可选的“+”加3到20位数字。"}},
    // NewPINCode
    {{"New PIN code", "新PIN碼", "新PIN码"}},
    // FrequencyFormat
    {{"A frequency is a whole number (or leave it empty).", "頻點為整數（也可留空）。", "频点为整数（也可留空）。"}},
    // Updater
    // UpdateNotice
    {{"Notice", "提示", "提示"}},
    // UpdateTitle
    {{"Update", "更新提示", "更新提示"}},
    // CreateFileFailed
    {{"The file could not be created", "創建文件失敗", "创建文件失败"}},
    // ServerConnectFailed
    {{"Connecting to the server failed", "連接服務器失敗", "连接服务器失败"}},
    // LatestVersion
    {{"This is the latest version", "當前版本是最新版本", "当前版本是最新版本"}},
    // AskUpdate
    {{"Update to the new version?", "是否更新現有版本", "是否更新现有版本"}},
    // DownloadingUpdate
    {{"Downloading the update...", "正在下載更新...", "正在下载更新..."}},
    // AskInstall
    {{"Download complete. Install now?", "下載完畢，是否安裝?", "下载完毕，是否安装?"}},
    // InstallerStartFailed
    {{"The installer could not be started", "啟動安裝程序失敗", "启动安装程序失败"}},
    // UpdateNowAgain
    {{"Update now", "立即更新", "立即更新"}},
    // UpdateCancelled
    {{"The update was cancelled.", "更新已取消。", "更新已取消。"}},
    // UpdateNoAddress
    {{"Enter the address of the update server first.", "請先輸入更新服務器的地址。", "请先输入更新服务器的地址。"}},
    // UpdateBadAddress
    {{"%1 is not an update server address. Enter a host name, host:port, or an ftp://, ftps://, sftp:// or https:// address.", "%1 不是更新服務器地址。請輸入主機名、主機名:端口，或 ftp://、ftps://、sftp://、https:// 地址。", "%1 不是更新服务器地址。请输入主机名、主机名:端口，或 ftp://、ftps://、sftp://、https:// 地址。"}},
    // UpdateUnreachable
    {{"The server cannot be reached.", "無法連上服務器。", "无法连上服务器。"}},
    // UpdateLoginRefused
    {{"The server refused the user name or password.", "服務器拒絕了用戶名或密碼。", "服务器拒绝了用户名或密码。"}},
    // UpdateFileMissing
    {{"The server has no file %1.", "服務器上沒有文件 %1。", "服务器上没有文件 %1。"}},
    // UpdateTimedOut
    {{"The server stopped answering.", "服務器停止了響應。", "服务器停止了响应。"}},
    // UpdateTooLarge
    {{"%1 on the server is too large.", "服務器上的 %1 太大。", "服务器上的 %1 太大。"}},
    // UpdateUnverified
    {{"The server could not prove who it is: its certificate is not trusted, or, for an sftp:// server, its host key is not the one in ~/.ssh/known_hosts (connect once with ssh to add it). Nothing was downloaded.", "無法確認服務器的身份：其證書不受信任，或者（sftp:// 服務器）其主機密鑰與 ~/.ssh/known_hosts 中的不符（先用 ssh 連接一次即可加入）。未下載任何文件。", "无法确认服务器的身份：其证书不受信任，或者（sftp:// 服务器）其主机密钥与 ~/.ssh/known_hosts 中的不符（先用 ssh 连接一次即可加入）。未下载任何文件。"}},
    // UpdateSftpUnavailable
    {{"This version of the program cannot fetch updates over sftp://. Enter an https://, ftps:// or ftp:// address.", "此版本的程序無法通過 sftp:// 獲取更新。請輸入 https://、ftps:// 或 ftp:// 地址。", "此版本的程序无法通过 sftp:// 获取更新。请输入 https://、ftps:// 或 ftp:// 地址。"}},
    // UpdateNoVersion
    {{"The server's version.ini names no version.", "服務器的 version.ini 中沒有版本號。", "服务器的 version.ini 中没有版本号。"}},
    // UpdateBadRelease
    {{"The server's version.ini names an installer file or checksum that cannot be used.", "服務器的 version.ini 中的安裝程序文件名或校驗值無法使用。", "服务器的 version.ini 中的安装程序文件名或校验值无法使用。"}},
    // UpdateChecksumMismatch
    {{"The downloaded %1 does not match the checksum the server gives. It was deleted and is not installed.", "下載的 %1 與服務器提供的校驗值不符，已刪除，不會安裝。", "下载的 %1 与服务器提供的校验值不符，已删除，不会安装。"}},
    // UpdateAvailable
    {{"Version %1 is available. Open Setting > Update to install it.", "新版本 %1 可用。請在 設置 > 升級 中安裝。", "新版本 %1 可用。请在 设置 > 升级 中安装。"}},
    // main window and card
    // NoticeTitle
    {{"Notice", "提示", "提示"}},
    // CardGoneWhileConnected
    {{"The data card was removed or stopped answering: the connection has ended.", "數據卡已被拔出或不再回應：連接已斷開。", "数据卡已被拔出或不再响应：连接已断开。"}},
    // CardNotReadyToConnect
    {{"Cannot connect: %1", "無法連接：%1", "无法连接：%1"}},
    // PinPromptTitle
    {{"SIM card locked", "SIM卡已鎖定", "SIM卡已锁定"}},
    // PinPromptText
    {{"The SIM card asks for its PIN. Attempts left: %1", "SIM卡需要輸入PIN碼。剩餘次數：%1", "SIM卡需要输入PIN码。剩余次数：%1"}},
    // PukPromptText
    {{"The SIM card is blocked and asks for its PUK and a new PIN. Attempts left: %1", "SIM卡已被鎖死，需要輸入PUK碼和新的PIN碼。剩餘次數：%1", "SIM卡已被锁死，需要输入PUK码和新的PIN码。剩余次数：%1"}},
    // PinPromptPin
    {{"PIN:", "PIN碼：", "PIN码："}},
    // PinPromptPuk
    {{"PUK:", "PUK碼：", "PUK码："}},
    // PinPromptNewPin
    {{"New PIN:", "新PIN碼：", "新PIN码："}},
    // PinPromptConfirm
    {{"Confirm new PIN:", "確認新PIN碼：", "确认新PIN码："}},
    // PinPromptFormat
    {{"A PIN is 4 to 8 digits.", "PIN碼為4到8位數字。", "PIN码为4到8位数字。"}},
    // PukPromptFormat
    {{"A PUK is 8 digits.", "PUK碼為8位數字。", "PUK码为8位数字。"}},
    // PinPromptMismatch
    {{"The two new PINs differ.", "兩次輸入的新PIN碼不一致。", "两次输入的新PIN码不一致。"}},
    // PinPromptWrong
    {{"The code was not accepted. Attempts left: %1", "密碼不正確。剩餘次數：%1", "密码不正确。剩余次数：%1"}},
    // PinPromptFailed
    {{"The card did not take the code: %1", "數據卡未接受該密碼：%1", "数据卡未接受该密码：%1"}},
    // PinPromptOk
    {{"OK", "確定", "确定"}},
    // settings: connection profiles, PIN, network registration, update login
    // AuthTypeLabel
    {{"Method", "認證方式", "认证方式"}},
    // AuthPap
    {{"PAP", "PAP", "PAP"}},
    // AuthChap
    {{"CHAP", "CHAP", "CHAP"}},
    // AuthPapOrChap
    {{"PAP or CHAP", "PAP 或 CHAP", "PAP 或 CHAP"}},
    // AuthNone
    {{"None", "無", "无"}},
    // IpTypeLabel
    {{"IP type", "IP 類型", "IP 类型"}},
    // IpTypeV4
    {{"IPv4", "IPv4", "IPv4"}},
    // IpTypeV6
    {{"IPv6", "IPv6", "IPv6"}},
    // IpTypeV4V6
    {{"IPv4 and IPv6", "IPv4 和 IPv6", "IPv4 和 IPv6"}},
    // ProfileDynamicLogin
    {{"With a dynamic APN the user name and password come from the provider database.", "動態 APN 的用戶名和密碼取自運營商數據庫。", "动态 APN 的用户名和密码取自运营商数据库。"}},
    // ConfirmPINCode
    {{"Confirm new PIN", "確認新PIN碼", "确认新PIN码"}},
    // PinConfirmMismatch
    {{"The new PIN and its confirmation differ. Nothing was sent to the card.", "新PIN碼與確認的不一致，未發送給數據卡。", "新PIN码与确认的不一致，未发送给数据卡。"}},
    // PinLockOn
    {{"PIN lock: on (the card asks for the PIN when it starts)", "PIN鎖：已開啟（數據卡啟動時要求輸入PIN碼）", "PIN锁：已开启（数据卡启动时要求输入PIN码）"}},
    // PinLockOff
    {{"PIN lock: off", "PIN鎖：已關閉", "PIN锁：已关闭"}},
    // PinLockBlocked
    {{"PIN lock: on, and the SIM is blocked until its PUK is entered", "PIN鎖：已開啟，SIM卡已鎖定，需輸入PUK碼解鎖", "PIN锁：已开启，SIM卡已锁定，需输入PUK码解锁"}},
    // PinLockUnknown
    {{"PIN lock: unknown", "PIN鎖：未知", "PIN锁：未知"}},
    // NetRegForbidden
    {{"The network does not let this SIM register (forbidden network).", "該網絡不允許此SIM卡註冊（禁用網絡）。", "该网络不允许此SIM卡注册（禁用网络）。"}},
    // NetRegNoService
    {{"No service: the network cannot be found here.", "無服務：此處找不到該網絡。", "无服务：此处找不到该网络。"}},
    // NetRegTimeout
    {{"The network did not answer the registration in time.", "網絡未及時響應註冊請求。", "网络未及时响应注册请求。"}},
    // AskUpdateVersions
    {{"Installed version: %1\nOffered version: %2\nUpdate to the new version?", "已安裝版本：%1\n可用版本：%2\n是否更新現有版本", "已安装版本：%1\n可用版本：%2\n是否更新现有版本"}},
    // UpdateNoInstalledVersion
    {{"unknown", "未知", "未知"}},
    // UpdateLoginRefusedUser
    {{"The server refused the login of user %1.", "服務器拒絕了用戶 %1 的登錄。", "服务器拒绝了用户 %1 的登录。"}},
    // UpdateLoginRefusedBoth
    {{"The server refused both the updater's login (user %1) and an anonymous login.", "服務器既拒絕了升級程序的登錄（用戶 %1），也拒絕了匿名登錄。", "服务器既拒绝了升级程序的登录（用户 %1），也拒绝了匿名登录。"}},
    // phone book
    // ContactsDeleteAsk
    {{"Delete %1 contact(s) from the phone book for good?\n%2", "要從電話簿中永久刪除 %1 個聯絡人嗎？\n%2", "要从电话簿中永久删除 %1 个联系人吗？\n%2"}},
    // ContactsMoreNames
    {{"... and %1 more", "……以及另外 %1 個", "……以及另外 %1 个"}},
    // Ungrouped
    {{"No group", "未分組", "未分组"}},
    // SimFull
    {{"The SIM is full (%1 places). Delete an entry on the SIM first.", "SIM卡已滿（%1 個位置）。請先刪除SIM卡上的一個條目。", "SIM卡已满（%1 个位置）。请先删除SIM卡上的一个条目。"}},
    // SimBusy
    {{"The SIM is still busy. Try again in a moment.", "SIM卡正忙，請稍後再試。", "SIM卡正忙，请稍后再试。"}},
    // SimNameTooLong
    {{"The SIM keeps names of at most %1 characters. Save the name as \"%2\"?", "SIM卡的姓名最多只能保存 %1 個字符。是否將姓名保存為「%2」？", "SIM卡的姓名最多只能保存 %1 个字符。是否将姓名保存为“%2”？"}},
    // ImportFromAddressBook
    {{"Import from an address book file (vCard)", "從通訊錄文件（vCard）導入", "从通讯录文件（vCard）导入"}},
    // ReloadContacts
    {{"Read the contacts and the SIM again", "重新讀取聯絡人和SIM卡", "重新读取联系人和SIM卡"}},
    // messages
    // SmsAllFolders
    {{"All folders", "所有資料夾", "所有文件夹"}},
    // SmsFolder
    {{"Folder", "資料夾", "文件夹"}},
    // SmsSearchHint
    {{"Text, number or name", "內容、號碼或姓名", "内容、号码或姓名"}},
    // SmsNotANumber
    {{"Not a phone number: %1. Correct or remove it, then send again.", "不是電話號碼：%1。請更正或刪除後再發送。", "不是电话号码：%1。请更正或删除后再发送。"}},
    // SmsExportFailed
    {{"The export %1 could not be written: %2. A file of that name that was there before is unchanged.", "無法寫入導出檔案 %1：%2。原有的同名檔案未被改動。", "无法写入导出文件 %1：%2。原有的同名文件未被改动。"}},
    // signed updates
    // UpdateUnsigned
    {{"The update server's release is not signed with the cardsuite release key (%1). Nothing was installed.", "更新服務器的版本沒有 cardsuite 發布密鑰的簽名（%1），未安裝任何內容。", "更新服务器的版本没有 cardsuite 发布密钥的签名（%1），未安装任何内容。"}},
    // UpdateNoReleaseKey
    {{"This installation has no release key, so no update can be trusted. Install cardsuite's package again.", "本程序缺少發布密鑰，無法信任任何更新。請重新安裝 cardsuite 軟件包。", "本程序缺少发布密钥，无法信任任何更新。请重新安装 cardsuite 软件包。"}},
    // UpdateNotRelease
    {{"The downloaded package is not the signed release (%1). It was deleted and is not installed.", "下載的軟件包不是已簽名的版本（%1），已刪除，不會安裝。", "下载的软件包不是已签名的版本（%1），已删除，不会安装。"}},
    // language pass: texts that windows showed in one language only, the help window
    // SettingsFileMissing
    {{"The settings file AppSetting.ini was not found. It has been created with the default settings.", "未找到配置文件", "未找到配置文件"}},
    // ProfileFileMissing
    {{"The connection profile file Profile.ini was not found. It has been created with the default profile.", "未找到撥號文件", "未找到拨号文件"}},
    // NewMessageArrived
    {{"A new message has arrived.", "收到新短信！", "收到新短信！"}},
    // ErrorTitle
    {{"Error", "錯誤", "错误"}},
    // WarningTitle
    {{"Warning", "警告", "警告"}},
    // DoneTitle
    {{"Done", "完成", "完成"}},
    // SuccessTitle
    {{"Success", "恭喜", "恭喜"}},
    // DatabaseOpenFailed
    {{"The message database could not be opened.", "連接數據庫失敗", "连接数据库失败"}},
    // NameEmpty
    {{"Enter a name.", "姓名為空！", "姓名为空！"}},
    // MobileEmpty
    {{"Enter a mobile number.", "移動電話為空！", "移动电话为空！"}},
    // ContactExists
    {{"This contact is already in the phone book.", "該記錄已存在！", "该记录已存在！"}},
    // ContactAdded
    {{"The contact has been added.", "新建成功！", "新建成功！"}},
    // ContactAddFailed
    {{"The contact could not be added.", "新建失敗！", "新建失败！"}},
    // ContactChanged
    {{"The changes have been saved.", "修改成功！", "修改成功！"}},
    // ContactChangeFailed
    {{"The changes could not be saved.", "修改失敗！", "修改失败！"}},
    // Deleted
    {{"Deleted.", "刪除成功！", "删除成功！"}},
    // DeleteFailed
    {{"It could not be deleted.", "刪除失敗！", "删除失败！"}},
    // SelectAll
    {{"Select all", "全選", "全选"}},
    // CopyToMenu
    {{"Copy to...", "複製到...", "复制到..."}},
    // MoveToMenu
    {{"Move to...", "移動到...", "移动到..."}},
    // SendMessageMenu
    {{"Send a message...", "發送短信...", "发送短信..."}},
    // NewGroup
    {{"New group", "新建組", "新建组"}},
    // EditGroup
    {{"Rename group", "編輯組", "编辑组"}},
    // DeleteGroup
    {{"Delete group", "刪除組", "删除组"}},
    // DeleteGroupAsk
    {{"Delete the group %1?", "您確定要刪除 %1 ?", "您确定要删除 %1 ?"}},
    // CopyToGroup
    {{"Copy to group", "複製到組", "复制到组"}},
    // MoveToGroup
    {{"Move to group", "移動到組", "移动到组"}},
    // GroupMissing
    {{"There is no group of that name.", "組名不存在", "组名不存在"}},
    // ExportCsv
    {{"Export to CSV", "導出CSV", "导出CSV"}},
    // CsvFilter
    {{"CSV files (*.csv)", "Excel(*.csv)", "Excel(*.csv)"}},
    // ExportDone
    {{"The contacts have been exported.", "導出成功！", "导出成功！"}},
    // ExportFailed
    {{"The export failed.", "導出失敗！", "导出失败！"}},
    // ResultTitle
    {{"Result", "執行結果", "执行结果"}},
    // ResultTotal
    {{"Total:", "共計：", "共计："}},
    // ResultSucceeded
    {{"Succeeded:", "成功：", "成功："}},
    // ResultFailed
    {{"Failed:", "失敗：", "失败："}},
    // Ok
    {{"OK", "確定", "确定"}},
    // GroupNameLabel
    {{"Group name:", "組名:", "组名:"}},
    // GroupNameEmpty
    {{"Enter a group name.", "組名不能為空!", "组名不能为空!"}},
    // GroupExists
    {{"A group of that name already exists.", "該組已經存在！", "该组已经存在！"}},
    // FieldMapping
    {{"Field mapping", "字段映射", "字段映射"}},
    // FieldMappingHint
    {{"Add a field on the left to the right to map it, or remove a mapping on the right.", "你可以將左邊字段添加到右邊修改映射關係，也可以將右邊的映射關係移除", "你可以将左边字段添加到右边修改映射关系，也可以将右边的映射关系移除"}},
    // FieldValue
    {{"Value", "值", "值"}},
    // FieldFrom
    {{"From", "從", "从"}},
    // FieldColumn
    {{"Field", "字段", "字段"}},
    // ImportingDatabase
    {{"Importing into the database...", "正在導入數據庫...", "正在导入数据库..."}},
    // FieldName
    {{"Name", "姓名", "姓名"}},
    // FieldMobile
    {{"Mobile phone", "移動電話", "移动电话"}},
    // FieldOffice
    {{"Office phone", "辦公電話", "办公电话"}},
    // FieldHome
    {{"Home phone", "家庭電話", "家庭电话"}},
    // FieldEmail
    {{"Email", "電子郵件", "电子邮件"}},
    // FieldNote
    {{"Note", "備註", "备注"}},
    // Validity30Minutes
    {{"30 minutes", "30分鐘", "30分钟"}},
    // Validity12Hours
    {{"12 hours", "12小時", "12小时"}},
    // Validity24Hours
    {{"24 hours", "24小時", "24小时"}},
    // ValidityMaximum
    {{"As long as possible", "最大值", "最大值"}},
    // NetworkSettingsTitle
    {{"Network settings", "網絡設置", "网络设置"}},
    // SettingApplied
    {{"The setting has been applied.", "設置成功", "设置成功"}},
    // SettingFailed
    {{"The setting failed.", "設置失敗", "设置失败"}},
    // NetIdEmpty
    {{"Enter a network ID.", "網絡ID為空", "网络ID为空"}},
    // DefaultProfileSuffix
    {{" (default)", "(默認)", "(默认)"}},
    // NewProfileName
    {{"New profile", "新建撥號", "新建拨号"}},
    // ProfileNameEmpty
    {{"Enter a profile name.", "請輸入撥號名!", "请输入拨号名!"}},
    // ProfileExists
    {{"A profile of that name already exists.", "已存在該撥號配置!", "已存在该拨号配置!"}},
    // PinCheckTitle
    {{"PIN check", "PIN檢查", "PIN检查"}},
    // PinEnableTitle
    {{"Turn the PIN on", "PIN啟用", "PIN启用"}},
    // PinDisableTitle
    {{"Turn the PIN off", "PIN禁用", "PIN禁用"}},
    // PinChangeTitle
    {{"PIN change", "PIN修改", "PIN修改"}},
    // OperationSucceeded
    {{"Done.", "成功", "成功"}},
    // OperationFailed
    {{"Failed.", "失敗", "失败"}},
    // SendMessageTitle
    {{"Send message", "發送短信", "发送短信"}},
    // ReplyMessageTitle
    {{"Reply to message", "回覆短信", "回复短信"}},
    // ForwardMessageTitle
    {{"Forward message", "轉發短信", "转发短信"}},
    // RecipientsLabel
    {{"To:", "收件人:", "收件人:"}},
    // ContactsButton
    {{"Contacts...", "聯繫人...", "联系人..."}},
    // Send
    {{"Send", "發送", "发送"}},
    // ComposeCounter
    {{"Characters: %1, parts: %2, left in this part: %3", "已輸入%1字（共%2條短信，本條還可輸入%3字）", "已输入%1字（共%2条短信，本条还可输入%3字）"}},
    // PickContactsTitle
    {{"Choose contacts", "選擇聯繫人", "选择联系人"}},
    // SmsNew
    {{"New message", "增加", "增加"}},
    // SmsSaveNumber
    {{"Save the number", "保存號碼", "保存号码"}},
    // SmsClear
    {{"Empty the folder", "清空", "清空"}},
    // SmsRestore
    {{"Restore", "還原", "还原"}},
    // SmsExportSelected
    {{"Export the selected messages", "導出所選短信", "导出所选短信"}},
    // SimCardMenu
    {{"The SIM card", "SIM卡", "SIM卡"}},
    // SimCardFolder
    {{"SIM card", "SIM卡", "SIM卡"}},
    // MoveToSub
    {{"Move to", "移動到", "移动到"}},
    // MoveAllToSub
    {{"Move all to", "移動所有到", "移动所有到"}},
    // CopyToSub
    {{"Copy to", "複製到", "复制到"}},
    // CopyAllToSub
    {{"Copy all to", "複製所有到", "复制所有到"}},
    // SmsStateColumn
    {{"Status", "狀態", "状态"}},
    // SmsBoxColumn
    {{"Mailbox", "信箱", "信箱"}},
    // HelpTitle
    {{"Help", "幫助", "帮助"}},
    // HelpText
    {{"LinkDesk connects this computer to the mobile network through the data card and keeps its messages and contacts.\n\nConnection: dials up through the card, or hangs up while connected.\nMessages: the messages on this computer and on the SIM, in folders; write, reply, forward, file and export them.\nPhone book: contacts and groups on this computer and the SIM's own entries; import from an address book, export to CSV or vCard.\nSettings: language and start-up, connection profiles, message options, network selection, the PIN, and updates.\nTraffic statistics: connection time, speed and the data sent and received, and a chart of the past days and months (also in the tray menu).\nBalance and service codes: USSD codes such as *100# and the network's answers (also in the tray menu).\n\nMore in the README: %1", "LinkDesk 通過數據卡將電腦連接到移動網絡，並管理短信和聯繫人。\n\n網絡連接：通過數據卡撥號上網，已連接時斷開。\n短消息：電腦上和SIM卡上的短信，分文件夾存放；可編寫、回覆、轉發、歸檔和導出。\n電話簿：電腦上的聯繫人和分組，以及SIM卡上的條目；可從通訊錄導入，導出為CSV或vCard。\n設置：語言和啟動、撥號配置、短信選項、網絡選擇、PIN碼和升級。\n流量統計：連接時間、速率以及收發的數據量，以及過去各日各月的圖表（托盤菜單中也可打開）。\n餘額與服務代碼：發送 *100# 等USSD代碼並查看網絡的回應（托盤菜單中也可打開）。\n\n更多說明見 README：%1", "LinkDesk 通过数据卡将电脑连接到移动网络，并管理短信和联系人。\n\n网络连接：通过数据卡拨号上网，已连接时断开。\n短消息：电脑上和SIM卡上的短信，分文件夹存放；可编写、回复、转发、归档和导出。\n电话簿：电脑上的联系人和分组，以及SIM卡上的条目；可从通讯录导入，导出为CSV或vCard。\n设置：语言和启动、拨号配置、短信选项、网络选择、PIN码和升级。\n流量统计：连接时间、速率以及收发的数据量，以及过去各日各月的图表（托盘菜单中也可打开）。\n余额与服务代码：发送 *100# 等USSD代码并查看网络的回应（托盘菜单中也可打开）。\n\n更多说明见 README：%1"}},
    // HelpStatistics
    {{"Show the traffic statistics", "流量統計", "流量统计"}},
    // ---- Service codes (USSD) ----
    // UssdTitle
    {{"Service codes", "服務代碼", "服务代码"}},
    // UssdLink
    {{"Balance and service codes", "餘額與服務代碼", "余额与服务代码"}},
    // UssdPrompt
    {{"Service code or answer (for example *100#):", "服務代碼或回覆（例如 *100#）：", "服务代码或回复（例如 *100#）："}},
    // UssdEnd
    {{"End session", "結束會話", "结束会话"}},
    // UssdYou
    {{"You: %1", "我：%1", "我：%1"}},
    // UssdNetwork
    {{"Network: %1", "網絡：%1", "网络：%1"}},
    // UssdWaiting
    {{"Waiting for the network...", "正在等待網絡回應……", "正在等待网络回应……"}},
    // UssdAsks
    {{"The network asks for an answer: type it and press Send.", "網絡要求回覆：輸入後按「發送」。", "网络要求回复：输入后按“发送”。"}},
    // UssdNetworkEnded
    {{"The network ended the session.", "網絡已結束會話。", "网络已结束会话。"}},
    // UssdEnded
    {{"Session ended.", "會話已結束。", "会话已结束。"}},
    // UssdFailed
    {{"No answer: %1", "未獲回應：%1", "未获回应：%1"}},
    // UssdBadCode
    {{"A service code holds only digits, *, # and +, at most 160 of them.", "服務代碼只能包含數字、*、# 和 +，最多160個。", "服务代码只能包含数字、*、# 和 +，最多160个。"}},
    // ---- Delivery of a sent message ----
    // SmsDeliveredAt
    {{"Delivered %1", "已送達 %1", "已送达 %1"}},
    // SmsWaitingForReport
    {{"Delivery report awaited", "等待送達報告", "等待送达报告"}},
    // ---- statistics window: the usage chart; phone book: the vCard export ----
    // SpeedCurveTab
    {{"Speed curve", "速率曲線", "速率曲线"}},
    // UsageTab
    {{"Usage history", "流量歷史", "流量历史"}},
    // UsageByDay
    {{"Days of a month", "按日統計", "按日统计"}},
    // UsageByMonth
    {{"Months of a year", "按月統計", "按月统计"}},
    // UsageTotal
    {{"Total", "合計", "合计"}},
    // UsageNoTraffic
    {{"No traffic was counted in this period.", "此期間沒有流量。", "此期间没有流量。"}},
    // UsageBarTip
    {{"%1\nDownload: %2\nUpload: %3", "%1\n下載：%2\n上傳：%3", "%1\n下载：%2\n上传：%3"}},
    // MonthJanuary
    {{"January", "1月", "1月"}},
    // MonthFebruary
    {{"February", "2月", "2月"}},
    // MonthMarch
    {{"March", "3月", "3月"}},
    // MonthApril
    {{"April", "4月", "4月"}},
    // MonthMay
    {{"May", "5月", "5月"}},
    // MonthJune
    {{"June", "6月", "6月"}},
    // MonthJuly
    {{"July", "7月", "7月"}},
    // MonthAugust
    {{"August", "8月", "8月"}},
    // MonthSeptember
    {{"September", "9月", "9月"}},
    // MonthOctober
    {{"October", "10月", "10月"}},
    // MonthNovember
    {{"November", "11月", "11月"}},
    // MonthDecember
    {{"December", "12月", "12月"}},
    // ExportVCard
    {{"Export to vCard", "導出vCard", "导出vCard"}},
    // ExportVCardTicked
    {{"Ticked contacts…", "選中的聯繫人…", "选中的联系人…"}},
    // ExportVCardAll
    {{"All contacts…", "所有聯繫人…", "所有联系人…"}},
    // VCardFilter
    {{"vCard files (*.vcf)", "vCard文件(*.vcf)", "vCard文件(*.vcf)"}},
    // ExportNothing
    {{"There are no contacts to export.", "沒有可導出的聯繫人。", "没有可导出的联系人。"}},
    // ExportVCardDone
    {{"Contacts exported to %2: %1", "已將 %1 個聯繫人導出到 %2。", "已将 %1 个联系人导出到 %2。"}},
    // ---- statistics window: the monthly data and time limits; desktop notifications ----
    // LimitsTab
    {{"Limits", "限額", "限额"}},
    // LimitData
    {{"Monthly data allowance", "每月流量限額", "每月流量限额"}},
    // LimitCounted
    {{"Counted traffic", "計算的流量", "计算的流量"}},
    // LimitCountBoth
    {{"Download and upload", "下載和上傳", "下载和上传"}},
    // LimitCountDown
    {{"Download only", "僅下載", "仅下载"}},
    // LimitCountUp
    {{"Upload only", "僅上傳", "仅上传"}},
    // LimitTime
    {{"Monthly time allowance", "每月時長限額", "每月时长限额"}},
    // LimitHours
    {{" h", " 小時", " 小时"}},
    // LimitNone
    {{"None", "無", "无"}},
    // LimitStartDay
    {{"Month starts on day", "每月起始日", "每月起始日"}},
    // LimitWarnAt
    {{"Warn at", "提醒比例", "提醒比例"}},
    // LimitHangUp
    {{"Offer to hang up at the limit", "達到限額時詢問是否斷開", "达到限额时询问是否断开"}},
    // LimitDataLeft
    {{"Data left: %1 of %2", "剩餘流量：%1 / %2", "剩余流量：%1 / %2"}},
    // LimitTimeLeft
    {{"Time left: %1 of %2", "剩餘時長：%1 / %2", "剩余时长：%1 / %2"}},
    // LimitTitle
    {{"Usage limit", "使用限額", "使用限额"}},
    // LimitDataWarning
    {{"%1% of this month's data allowance is used; %2 left.", "本月流量限額已使用 %1%，剩餘 %2。", "本月流量限额已使用 %1%，剩余 %2。"}},
    // LimitDataReached
    {{"This month's data allowance of %1 is used up.", "本月 %1 的流量限額已用完。", "本月 %1 的流量限额已用完。"}},
    // LimitTimeWarning
    {{"%1% of this month's time allowance is used; %2 left.", "本月時長限額已使用 %1%，剩餘 %2。", "本月时长限额已使用 %1%，剩余 %2。"}},
    // LimitTimeReached
    {{"This month's time allowance of %1 is used up.", "本月 %1 的時長限額已用完。", "本月 %1 的时长限额已用完。"}},
    // LimitAskHangUp
    {{"Hang up now?", "現在斷開連接嗎？", "现在断开连接吗？"}},
    // LimitHangUpFailed
    {{"The connection could not be ended: %1", "無法斷開連接：%1", "无法断开连接：%1"}},
    // NotifyNewMessage
    {{"New message from %1", "來自 %1 的新短信", "来自 %1 的新短信"}},
    // NotifyLinkDroppedTitle
    {{"Connection dropped", "連接已中斷", "连接已中断"}},
    // NotifyLinkDropped
    {{"The data connection ended without a hang-up.", "數據連接已意外斷開。", "数据连接已意外断开。"}},
    // ---- settings: how the program reaches the card ----
    // CardAccessTitle
    {{"Card access", "數據卡訪問方式", "数据卡访问方式"}},
    // CardAccessLabel
    {{"Reach the card:", "訪問數據卡：", "访问数据卡："}},
    // CardAccessAutomatic
    {{"Automatic", "自動", "自动"}},
    // CardAccessModemManager
    {{"ModemManager only", "僅ModemManager", "仅ModemManager"}},
    // CardAccessDirect
    {{"Direct (AT commands and pppd)", "直接（AT命令和pppd）", "直接（AT命令和pppd）"}},
    // CardAccessInUse
    {{"In use now: %1", "當前使用：%1", "当前使用：%1"}},
    // CardRoadModemManager
    {{"ModemManager", "ModemManager", "ModemManager"}},
    // CardRoadDirect
    {{"direct", "直接", "直接"}},
    // CardRoadUndecided
    {{"chosen when the card is first used", "首次使用數據卡時選擇", "首次使用数据卡时选择"}},
    // CardAccessWhileConnected
    {{"The card access cannot change while connected: disconnect first.", "連接期間無法更改數據卡訪問方式：請先斷開連接。", "连接期间无法更改数据卡访问方式：请先断开连接。"}},
};
// clang-format on

static_assert(std::size(kTable) == static_cast<std::size_t>(Lang::Count_), "one row per entry");

// The one object operatorInfo hands out, built at compile time from a single string literal, so
// the reference it returns is valid for the whole run.
constexpr OperatorInfo kOperator{"https://www.example.com"};

// One language's texts, decoded on first use and then shared: a session shows one language, and the other two
// cost their memory only once the user switches to one.
template <int L> const QList<QString>& decodedColumn()
{
    // A function-local static: it is built on the first call for this L, its initialisation is
    // thread-safe under the language rules, and it is never rebuilt. Each language index gets its
    // own instance, so decoding one language never decodes another.
    static const QList<QString> column = [] {
        QList<QString> texts;
        // Reserved to the exact row count so the appends below never reallocate.
        texts.reserve(static_cast<qsizetype>(std::size(kTable)));
        // Kept in table order, so list position equals Lang value. langText relies on this when it
        // indexes the list by the entry's number. For example, the row holding "取消" in one column
        // holds that text at the Cancel row's position.
        for (const Entry& entry : kTable)
            texts.append(QString::fromUtf8(entry.text[L]));
        // Moved into the static, so the list exists once per language for the rest of the run.
        return texts;
    }();
    // A reference to the static. Callers get the shared list and copy out only the one QString
    // they index.
    return column;
}

// Maps a runtime language id to its template instance. The template needs a compile-time index, so
// each accepted id needs a case of its own.
const QList<QString>& decodedColumn(int langId)
{
    // Only the two Chinese ids have cases. Any other value, for example 99 or -1, takes the
    // default.
    switch (langId) {
    case LangTraditional:
        return decodedColumn<LangTraditional>();
    case LangSimplified:
        return decodedColumn<LangSimplified>();
    // The fallback for every id not matched above, so a damaged LangID in the settings still shows
    // readable text instead of failing.
    default:
        return decodedColumn<LangEnglish>();
    }
}

} // namespace

// Decodes the current language's column ahead of the first text lookup, so the first window built
// does not pay for it. Called before the settings record is published, it decodes the fallback
// language of currentLangId instead. The real language's column is then decoded on its first use.
void initLang()
{
    // Called only for the side effect of filling the cache; the returned list is discarded.
    decodedColumn(currentLangId());
}

// Looks up through the cached column of langId, decoding that column on first use. An entry
// outside the table gives an empty string.
QString langText(Lang entry, int langId)
{
    // The enum's number is the row index. Signed, so a negative value from a bad cast is caught
    // below along with one past the end.
    const auto row = static_cast<qsizetype>(entry);
    // Guards against a Lang value cast from a wider integer. Without the guard, indexing the list
    // past its end would be undefined.
    if (row < 0 || row >= static_cast<qsizetype>(std::size(kTable)))
        return {};
    // Returns a QString copy of the cached entry. Qt's implicit sharing makes this a
    // reference-count increment, not a text copy.
    return decodedColumn(langId)[row]; // an unknown language reads the English column
}

// Decodes the single requested text on each call and caches nothing. This costs one UTF-8 decode
// per call, but a language the session does not show never gets a column of its own.
QString decodedLangText(Lang entry, int langId)
{
    // Cast to an unsigned size, a negative value becomes very large, so the single comparison
    // below also rejects it.
    const auto row = static_cast<std::size_t>(entry);
    if (row >= std::size(kTable))
        return {};
    // An id outside [0, LangCount) is read as English. For example, 5 or -1 reads the English
    // slot, matching what langText does for ids it does not know.
    if (langId < 0 || langId >= LangCount)
        langId = LangEnglish;
    // Reads the literal straight from the constexpr table, leaving the shared columns untouched.
    return QString::fromUtf8(kTable[row].text[langId]);
}

// The language every lookup without an explicit id uses. It is read from the settings record on
// each call, never stored here.
int currentLangId()
{
    const AppSettings* settings = appSettings();
    // Before the main window publishes the record, appSettings() is null. Texts then come in
    // Simplified Chinese, not in the locale's language that systemLangId would pick.
    return settings ? settings->LangID : LangSimplified;
}

// Follows LangID at the time of the call. A text fetched before a language change keeps its old
// language until it is fetched again or passed through retranslated.
QString langText(Lang entry)
{
    // Delegates, so the range checks and the English fallback apply here too.
    return langText(entry, currentLangId());
}

// Gives a shown text again in the current language by finding the row that holds it in any
// language. Text that matches no row comes back unchanged, so labels holding user data or
// filled-in %1 placeholders pass through as they are.
QString retranslated(const QString& text)
{
    // An empty text returns at once without scanning the table.
    if (text.isEmpty())
        return text;
    // Compared as UTF-8 against every language's text as it stands: a language change decodes no table.
    const QByteArray utf8 = text.toUtf8();
    // Scans rows in table order and, within a row, every language's text, so the first row holding
    // the text wins. A text shared by several rows, such as "Save" or "Cancel", takes the earliest
    // row's translation. The cost grows with rows times languages on each call.
    for (std::size_t row = 0; row < std::size(kTable); ++row) {
        for (const char* column : kTable[row].text) {
            // An exact byte comparison: case, spaces and punctuation must match. "Update" skips
            // the row whose English is "       Update" with leading spaces and matches a later row
            // spelled "Update". It then returns that row's text, for example "升级" in Simplified
            // Chinese.
            if (QByteArrayView(column) == utf8)
                return langText(static_cast<Lang>(row));
        }
    }
    // Returned as given, for example "Connected 5 min" built from a pattern, or a contact's name.
    return text;
}

// Hands out a reference to the single constant object defined above; nothing is built at call
// time.
const OperatorInfo& operatorInfo()
{
    return kOperator;
}
