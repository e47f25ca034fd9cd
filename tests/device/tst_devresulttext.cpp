/*
 * Checks devResultText, which turns a result code and a language index into the text the windows
 * show. Library errors, +CME codes taken as they are, +CMS codes offset by 1000 and USSD statuses
 * must each map to a fixed text in indexes 0, 1 and 2. Numbers with no name must still show their
 * number.
 */
#include "DevResultText.h"
#include "devcommand.h"

#include <QTest>

// The result texts the windows show: every named result has its own text in all three languages.
class tst_devresulttext : public QObject
{
    Q_OBJECT
private slots:
    void namedResults_data();
    void namedResults();
    void unnamedNumbersKeepTheirNumber_data();
    void unnamedNumbersKeepTheirNumber();
};

void tst_devresulttext::namedResults_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("traditional");
    QTest::addColumn<QString>("simplified");
    QTest::newRow("no card") << int(DEV_ERR_NO_CARD) << "No data card found, or its port cannot be opened"
                             << QString::fromUtf8("未找到數據卡，或無法打開其端口")
                             << QString::fromUtf8("未找到数据卡，或无法打开其端口");
    QTest::newRow("no dialler") << int(DEV_ERR_NO_DIALLER)
                                << "No dialler is available, so no data connection can be made"
                                << QString::fromUtf8("沒有可用的撥號程序，無法建立數據連接")
                                << QString::fromUtf8("没有可用的拨号程序，无法建立数据连接");
    // A +CME code is passed as its own number: error 16 is result 16.
    QTest::newRow("+CME ERROR: 16") << 16 << "Incorrect password" << QString::fromUtf8("密碼錯誤")
                                    << QString::fromUtf8("密码错误");
    // A +CMS code is offset by 1000: error 330 is result 1330.
    QTest::newRow("+CMS ERROR: 330") << 1330 << "SMS service centre address unknown"
                                     << QString::fromUtf8("短信中心號碼未知") << QString::fromUtf8("短信中心号码未知");
    QTest::newRow("USSD status 4") << int(DEV_ERR_USSD_NOT_SUPPORTED) << "The network does not support this request"
                                   << QString::fromUtf8("網絡不支持該請求") << QString::fromUtf8("网络不支持该请求");
    QTest::newRow("USSD status 5") << int(DEV_ERR_USSD_TIMEOUT) << "The network did not answer the request in time"
                                   << QString::fromUtf8("網絡未及時響應該請求")
                                   << QString::fromUtf8("网络未及时响应该请求");
}

void tst_devresulttext::namedResults()
{
    QFETCH(int, result);
    QTEST(devResultText(result, 0), "english");
    QTEST(devResultText(result, 1), "traditional");
    QTEST(devResultText(result, 2), "simplified");
    // Index 7 is not one of the three languages, so the English text is returned.
    QTEST(devResultText(result, 7), "english");
}

void tst_devresulttext::unnamedNumbersKeepTheirNumber_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("english");
    // 515 has no name, so the text carries the number itself.
    QTest::newRow("vendor +CME ERROR: 515") << 515 << "The data card reported error 515";
    // 1096 is +CMS error 96: a general text about a refused message with 96 in it, not 1096.
    QTest::newRow("+CMS ERROR: 96") << 1096 << "The message was refused (error 96)";
    // A negative code with no name falls back to the unknown-fault text with the code in brackets.
    QTest::newRow("unknown fault") << -99 << "Unknown fault (-99)";
}

void tst_devresulttext::unnamedNumbersKeepTheirNumber()
{
    QFETCH(int, result);
    QTEST(devResultText(result, 0), "english");
    // Only the presence of the number is checked in the simplified text. For 1096 the test looks
    // for 96, and for the others for the code itself.
    QVERIFY(devResultText(result, 2).contains(QString::number(result >= 1000 ? result - 1000 : result)));
}

QTEST_GUILESS_MAIN(tst_devresulttext)
#include "tst_devresulttext.moc"
