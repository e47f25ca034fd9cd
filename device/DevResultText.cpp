/*
 * Turns a DevCommand result code into display text in one of the supported languages. The two USSD
 * results come from the shared language table. Every other code is looked up in a fixed table with
 * one row per known code and one column per language. A code without a row falls back by range: at
 * or above DEV_CMS_ERROR_BASE it is shown as a refused message with its offset from that base,
 * above zero as a card error with its number, and otherwise as an unknown fault with its raw
 * value.
 */
#include "DevResultText.h"

#include "LangTable.h"
#include "devcommand.h"

namespace {

// One table row: a result code and its text in each language.
struct ResultText {
    int result;
    // Indexed by the language id, so every row must give LangCount strings, in the order the
    // language ids run.
    const char* text[LangCount];
};

// clang-format off
constexpr ResultText kTexts[] = {
    {DEV_OK, {"Done", "完成", "完成"}},
    {DEV_ERR_NO_CARD, {"No data card found, or its port cannot be opened", "未找到數據卡，或無法打開其端口", "未找到数据卡，或无法打开其端口"}},
    {DEV_ERR_PORT_BUSY, {"Another program is using the data card's port", "另一個程序正在使用數據卡的端口", "另一个程序正在使用数据卡的端口"}},
    {DEV_ERR_TIMEOUT, {"The data card did not answer in time", "數據卡未及時響應", "数据卡未及时响应"}},
    {DEV_ERR_CARD_GONE, {"The data card was removed or stopped answering", "數據卡已被拔出或不再響應", "数据卡已被拔出或不再响应"}},
    {DEV_ERR_NOT_SUPPORTED, {"Operation not supported by this data card", "此數據卡不支持該操作", "此数据卡不支持该操作"}},
    {DEV_ERR_PERMISSION, {"No permission to use the data card's port or pppd (pppd is for root and the group dip: add your user to the group dip)", "沒有使用數據卡端口或pppd的權限（pppd僅供root和dip組使用：請將您的用戶加入dip組）", "没有使用数据卡端口或pppd的权限（pppd仅供root和dip组使用：请将您的用户加入dip组）"}},
    {DEV_ERR_BAD_ARGUMENT, {"The request is not valid", "請求無效", "请求无效"}},
    {DEV_ERR_CARD_ERROR, {"The data card refused the command", "數據卡拒絕了該命令", "数据卡拒绝了该命令"}},
    {DEV_ERR_NO_CARRIER, {"The connection could not be made or was ended", "無法建立連接或連接已斷開", "无法建立连接或连接已断开"}},
    {DEV_ERR_NO_DIALLER, {"No dialler is available, so no data connection can be made", "沒有可用的撥號程序，無法建立數據連接", "没有可用的拨号程序，无法建立数据连接"}},
    {DEV_ERR_TEXT_TOO_LONG, {"The message is too long (more than 255 parts); nothing was sent", "短信過長（超過255條），未發送", "短信过长（超过255条），未发送"}},
    {DEV_ERR_BAD_REPLY, {"The data card's answer could not be understood", "無法識別數據卡的應答", "无法识别数据卡的应答"}},
    {DEV_ERR_PHONE_FAILURE, {"The data card reported an internal failure", "數據卡報告內部故障", "数据卡报告内部故障"}},
    {DEV_ERR_AUTH_FAILED, {"The network refused the user name or password of the connection profile", "網絡拒絕了連接配置中的用戶名或密碼", "网络拒绝了连接配置中的用户名或密码"}},
    {DEV_ERR_PPPD_MISSING, {"pppd is not installed (install the package \"ppp\")", "未安裝pppd（請安裝軟件包\"ppp\"）", "未安装pppd（请安装软件包\"ppp\"）"}},
    {DEV_ERR_NO_PPP_SUPPORT, {"This system's kernel has no PPP support", "本系統內核不支持PPP", "本系统内核不支持PPP"}},
    {DEV_ERR_CANCELLED, {"Cancelled", "已取消", "已取消"}},
    {DEV_ERR_PPP_NOT_SET_UP, {"pppd is not set up for dialling as a normal user: /etc/ppp/peers/cardsuite is missing (install cardsuite's package, or dial as root)", "pppd未設置為普通用戶撥號：缺少/etc/ppp/peers/cardsuite（請安裝cardsuite軟件包，或以root撥號）", "pppd未设置为普通用户拨号：缺少/etc/ppp/peers/cardsuite（请安装cardsuite软件包，或以root拨号）"}},
    {DEV_ERR_NOT_ON_MODEMMANAGER, {"Not offered through ModemManager; to use it, choose Direct card access in the settings", "經由ModemManager不提供此功能；如需使用，請在設置中選擇直接訪問數據卡", "经由ModemManager不提供此功能；如需使用，请在设置中选择直接访问数据卡"}},
    {DEV_ERR_NETWORKMANAGER, {"NetworkManager is not running, so no data connection can be made through ModemManager", "NetworkManager未運行，無法通過ModemManager建立數據連接", "NetworkManager未运行，无法通过ModemManager建立数据连接"}},
    {DEV_ERR_NM_NO_DEVICE, {"NetworkManager does not manage this data card, so no data connection can be made through it", "NetworkManager未管理此數據卡，無法通過它建立數據連接", "NetworkManager未管理此数据卡，无法通过它建立数据连接"}},
    {DEV_ERR_MODEMMANAGER, {"ModemManager is using the data card and would not let go of it; stop ModemManager (systemctl stop ModemManager) and try again", "ModemManager正在使用數據卡且不肯釋放；請停止ModemManager（systemctl stop ModemManager）後重試", "ModemManager正在使用数据卡且不肯释放；请停止ModemManager（systemctl stop ModemManager）后重试"}},
    {DEV_ERR_LINK_FAILED, {"The call was connected but the data link did not come up", "呼叫已接通，但數據鏈路未能建立", "呼叫已接通，但数据链路未能建立"}},
    {DEV_CME_NOT_ALLOWED, {"Operation not allowed", "不允許的操作", "不允许的操作"}},
    {DEV_CME_NOT_SUPPORTED, {"Operation not supported", "不支持的操作", "不支持的操作"}},
    {DEV_CME_PH_SIM_PIN_REQUIRED, {"Phone-to-SIM PIN required", "需要輸入PH-SIM PIN碼", "需要输入PH-SIM PIN码"}},
    {DEV_CME_SIM_NOT_INSERTED, {"SIM card not inserted", "未插入SIM卡", "未插入SIM卡"}},
    {DEV_CME_SIM_PIN_REQUIRED, {"SIM PIN required", "需要輸入SIM卡PIN碼", "需要输入SIM卡PIN码"}},
    {DEV_CME_SIM_PUK_REQUIRED, {"SIM PUK required", "需要輸入SIM卡PUK碼", "需要输入SIM卡PUK码"}},
    {DEV_CME_SIM_FAILURE, {"SIM card failure", "SIM卡故障", "SIM卡故障"}},
    {DEV_CME_SIM_BUSY, {"SIM card busy", "SIM卡忙", "SIM卡忙"}},
    {DEV_CME_SIM_WRONG, {"Wrong SIM card", "SIM卡錯誤", "SIM卡错误"}},
    {DEV_CME_INCORRECT_PASSWORD, {"Incorrect password", "密碼錯誤", "密码错误"}},
    {DEV_CME_SIM_PIN2_REQUIRED, {"SIM PIN2 required", "需要輸入SIM卡PIN2碼", "需要输入SIM卡PIN2码"}},
    {DEV_CME_SIM_PUK2_REQUIRED, {"SIM PUK2 required", "需要輸入SIM卡PUK2碼", "需要输入SIM卡PUK2码"}},
    {DEV_CME_MEMORY_FULL, {"Memory full", "存儲器已滿", "存储器已满"}},
    {DEV_CME_INVALID_INDEX, {"Invalid index", "無效的索引", "无效的索引"}},
    {DEV_CME_NOT_FOUND, {"Not found", "未找到", "未找到"}},
    {DEV_CME_TEXT_TOO_LONG, {"Text too long", "文本過長", "文本过长"}},
    {DEV_CME_INVALID_CHARACTERS, {"Invalid characters in the text", "文本中含有無效字符", "文本中含有无效字符"}},
    {DEV_CME_DIAL_STRING_TOO_LONG, {"Dial string too long", "撥號字符串過長", "拨号字符串过长"}},
    {DEV_CME_NO_NETWORK, {"No network service", "無網絡服務", "无网络服务"}},
    {DEV_CME_NETWORK_TIMEOUT, {"Network timeout", "網絡超時", "网络超时"}},
    {DEV_CME_EMERGENCY_ONLY, {"Network not allowed, emergency calls only", "網絡不允許，僅限緊急呼叫", "网络不允许，仅限紧急呼叫"}},
    {DEV_CME_NETWORK_PIN_REQUIRED, {"Network personalisation PIN required", "需要輸入網絡鎖PIN碼", "需要输入网络锁PIN码"}},
    {DEV_CME_UNKNOWN, {"Unknown error", "未知錯誤", "未知错误"}},
    {DEV_CME_SERVICE_OPTION_NOT_SUPPORTED, {"Service option not supported", "不支持該業務選項", "不支持该业务选项"}},
    {DEV_CMS_UNASSIGNED_NUMBER, {"Unassigned number", "號碼不存在", "号码不存在"}},
    {DEV_CMS_CALL_BARRED, {"Call barred", "呼叫被禁止", "呼叫被禁止"}},
    {DEV_CMS_TRANSFER_REJECTED, {"Short message transfer rejected", "短信傳送被拒絕", "短信传送被拒绝"}},
    {DEV_CMS_DESTINATION_OUT_OF_SERVICE, {"Destination out of service", "目標號碼無法接通", "目标号码无法接通"}},
    {DEV_CMS_NETWORK_OUT_OF_ORDER, {"Network out of order", "網絡故障", "网络故障"}},
    {DEV_CMS_TEMPORARY_FAILURE, {"Temporary network failure", "網絡臨時故障", "网络临时故障"}},
    {DEV_CMS_CONGESTION, {"Network congestion", "網絡擁塞", "网络拥塞"}},
    {DEV_CMS_NOT_SUBSCRIBED, {"Requested service not subscribed", "未開通所請求的業務", "未开通所请求的业务"}},
    {DEV_CMS_ME_FAILURE, {"Data card failure", "數據卡故障", "数据卡故障"}},
    {DEV_CMS_NOT_ALLOWED, {"Operation not allowed", "不允許的操作", "不允许的操作"}},
    {DEV_CMS_NOT_SUPPORTED, {"Operation not supported", "不支持的操作", "不支持的操作"}},
    {DEV_CMS_INVALID_PDU_PARAMETER, {"Invalid message data", "無效的短信數據", "无效的短信数据"}},
    {DEV_CMS_SIM_NOT_INSERTED, {"SIM card not inserted", "未插入SIM卡", "未插入SIM卡"}},
    {DEV_CMS_SIM_PIN_REQUIRED, {"SIM PIN required", "需要輸入SIM卡PIN碼", "需要输入SIM卡PIN码"}},
    {DEV_CMS_SIM_FAILURE, {"SIM card failure", "SIM卡故障", "SIM卡故障"}},
    {DEV_CMS_SIM_BUSY, {"SIM card busy", "SIM卡忙", "SIM卡忙"}},
    {DEV_CMS_SIM_PUK_REQUIRED, {"SIM PUK required", "需要輸入SIM卡PUK碼", "需要输入SIM卡PUK码"}},
    {DEV_CMS_MEMORY_FAILURE, {"Memory failure", "存儲器故障", "存储器故障"}},
    {DEV_CMS_INVALID_MEMORY_INDEX, {"Invalid memory index", "無效的存儲位置", "无效的存储位置"}},
    {DEV_CMS_MEMORY_FULL, {"Message memory full", "短信存儲器已滿", "短信存储器已满"}},
    {DEV_CMS_SMSC_UNKNOWN, {"SMS service centre address unknown", "短信中心號碼未知", "短信中心号码未知"}},
    {DEV_CMS_NO_NETWORK, {"No network service", "無網絡服務", "无网络服务"}},
    {DEV_CMS_NETWORK_TIMEOUT, {"Network timeout", "網絡超時", "网络超时"}},
    {DEV_CMS_UNKNOWN, {"Unknown error", "未知錯誤", "未知错误"}},
};

// Results without an entry of their own; %1 is the card's or the network's number.
constexpr const char* kCardError[LangCount] = {"The data card reported error %1", "數據卡報告錯誤 %1", "数据卡报告错误 %1"};
// Gets the result minus DEV_CMS_ERROR_BASE, so the number shown is the card's own message error
// number.
constexpr const char* kMessageError[LangCount] = {"The message was refused (error %1)", "短信被拒絕（錯誤 %1）", "短信被拒绝（错误 %1）"};
// Gets the raw result, for codes matched neither by the table nor by either positive range.
constexpr const char* kUnknownFault[LangCount] = {"Unknown fault (%1)", "未知故障（%1）", "未知故障（%1）"};
// clang-format on

} // namespace

QString devResultText(int result, int langId)
{
    // Any id outside 0 to LangCount - 1 falls back to English; for example, -1 or LangCount itself
    // both read LangEnglish.
    const int lang = langId >= 0 && langId < LangCount ? langId : LangEnglish;
    // These two results are answered from the shared language table before kTexts is searched, so
    // a row for them in kTexts would never be reached.
    if (result == DEV_ERR_USSD_NOT_SUPPORTED)
        return langText(Lang::UssdNotSupported, lang);
    if (result == DEV_ERR_USSD_TIMEOUT)
        return langText(Lang::UssdNetworkTimeout, lang);
    // Linear search where the first matching row wins, so a code listed twice always shows its
    // earlier text.
    for (const ResultText& t : kTexts) {
        if (t.result == result)
            return QString::fromUtf8(t.text[lang]);
    }
    // Checked before the plain positive range, so message errors are not shown as card errors; for
    // example, DEV_CMS_ERROR_BASE + 42 without a row reads "The message was refused (error 42)".
    if (result >= DEV_CMS_ERROR_BASE)
        return QString::fromUtf8(kMessageError[lang]).arg(result - DEV_CMS_ERROR_BASE);
    // Any remaining positive code is shown with its own number, since no base is subtracted.
    if (result > 0)
        return QString::fromUtf8(kCardError[lang]).arg(result);
    // Zero and negative codes without a row end here, shown with their raw value.
    return QString::fromUtf8(kUnknownFault[lang]).arg(result);
}
