// The walk of the USB hubs that the Windows library runs, over a fake machine: a mouse and a hub on the
// root hub, the card and a device without a driver behind that hub.
#include "FakeUsbHost.h"

#include <QTest>

class tst_usbhubwalk : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cardPortsFound();
    void recordsOfTheDevices();
    void noHubsNoCard();
    void comNumbers_data();
    void comNumbers();

private:
    // init resets this host before each test function.
    FakeUsbHost m_host;
};

namespace {

// Class ids put on the fake tree's nodes: kPorts on the control port, kModem on the modem and
// kMouse on the mouse.
const std::u16string kPorts = u"{4D36E978-E325-11CE-BFC1-08002BE10318}";
const std::u16string kModem = u"{4D36E96D-E325-11CE-BFC1-08002BE10318}";
const std::u16string kMouse = u"{4D36E96F-E325-11CE-BFC1-08002BE10318}";
// The root under which the modem's PortName is stored.
const std::u16string kUsbEnum = u"SYSTEM\\CurrentControlSet\\Enum\\usb";

// Converts UTF-16 strings to QString so QCOMPARE can compare and print them.
QString q(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

} // namespace

void tst_usbhubwalk::init()
{
    m_host = FakeUsbHost();
    // The second interface has no hubs entry, so openHub returns null for it and the walk has to
    // go on without it.
    m_host.interfaces = {u"\\\\?\\usb#root_hub#1", u"\\\\?\\usb#gone#2"};
    FakeUsbHost::Port mouse;
    mouse.driverKey = u"{4d36e96f-e325-11ce-bfc1-08002be10318}\\0000";
    FakeUsbHost::Port hub;
    hub.isHub = true;
    hub.downstream = u"USB#HUB#7";
    FakeUsbHost::Port empty;
    empty.connected = false;
    // Port indices 1 to 3 in this order: the mouse, an unconnected port, then the hub.
    m_host.hubs[u"\\\\?\\usb#root_hub#1"] = {mouse, empty, hub};
    FakeUsbHost::Port card;
    card.vendor = 0x1E0E;
    card.product = 0x9001;
    card.manufacturerIndex = 1;
    card.productIndex = 2;
    card.serialIndex = 3;
    card.strings = {{1, u"QEL"}, {2, u"QEL Mobile Data Card"}, {3, u"0123456789"}};
    card.driverKey = u"{36fc9e60-c465-11cf-8056-444553540000}\\0007"; // the tree spells it in capitals
    // No driverKey, so its driver key name request fails; the device is still listed, with status
    // 0.
    FakeUsbHost::Port driverless;
    driverless.vendor = 0x1234;
    m_host.hubs[u"\\\\.\\USB#HUB#7"] = {card, driverless};

    // Node ids: 1 root hub, 2 mouse, 3 card, 4 control port, 5 the node below it, 6 modem.
    const int rootHub = m_host.node(0, {{NodeDriverKey, u"{36FC9E60-C465-11CF-8056-444553540000}\\0001"}});
    m_host.node(rootHub, {{NodeDriverKey, u"{4D36E96F-E325-11CE-BFC1-08002BE10318}\\0000"}, {NodeClassGuid, kMouse}});
    const int cardNode = m_host.node(rootHub, {{NodeDriverKey, u"{36FC9E60-C465-11CF-8056-444553540000}\\0007"},
                                               {NodeClassGuid, u"{36FC9E60-C465-11CF-8056-444553540000}"},
                                               {NodeHardwareId, u"USB\\VID_1E0E&PID_9001"}});
    const int control = m_host.node(cardNode, {{NodeClassGuid, kPorts},
                                               {NodeFriendlyName, u"QEL Control Port (COM7)"},
                                               {NodeLocation, u"0000.0014.0000.001.000.000.000.000.000"}});
    // A child of the control port, so a depth-first walk reaches it before the modem; it carries
    // no port number.
    m_host.node(control, {{NodeClassGuid, u"{4D36E97D-E325-11CE-BFC1-08002BE10318}"}, {NodeDescription, u"below"}});
    // A modem whose name does not say its port: the registry's USB enumeration does.
    m_host.node(cardNode, {{NodeClassGuid, kModem}, {NodeFriendlyName, u"qel HSPA modem"}});
    // This FriendlyName differs in case from the tree's modem name, yet it still gives COM12.
    m_host.registry[kUsbEnum + u"\\VID_1E0E&PID_9001&MI_01\\6&1a2b&0&0001"] = {{u"Class", u"Modem"},
                                                                               {u"FriendlyName", u"QEL HSPA Modem"}};
    m_host.registry[kUsbEnum + u"\\VID_1E0E&PID_9001&MI_01\\6&1a2b&0&0001\\Device Parameters"] = {
        {u"PortName", u"COM12"}};
}

void tst_usbhubwalk::cardPortsFound()
{
    DetectResult result{-1, -1};
    QCOMPARE(detectCardComPorts(m_host, &result), 0);
    QCOMPARE(result.controlPort, 7);
    QCOMPARE(result.modemPort, 12);
    // Every hub the walk opened was closed again.
    QCOMPARE(m_host.openHandles, 0);
}

void tst_usbhubwalk::recordsOfTheDevices()
{
    const std::vector<UsbHubDevice> devices = scanUsbHubs(m_host);
    QCOMPARE(devices.size(), std::size_t(2)); // the mouse gives none
    const UsbHubDevice& card = devices[0];
    QCOMPARE(card.vendorId, 0x1E0E);
    QCOMPARE(q(card.manufacturer), QStringLiteral("QEL"));
    QCOMPARE(q(card.product), QStringLiteral("QEL Mobile Data Card"));
    QCOMPARE(q(card.serial), QStringLiteral("0123456789"));
    QCOMPARE(q(card.hardwareId), QStringLiteral("USB\\VID_1E0E&PID_9001"));
    QCOMPARE(card.status, 2);
    // Depth-first: the control port, the node below it, then the modem.
    QCOMPARE(card.functions.size(), std::size_t(3));
    QCOMPARE(card.functions[0].portNumber, 7);
    QCOMPARE(q(card.functions[1].description), QStringLiteral("below"));
    QCOMPARE(card.functions[1].portNumber, 0);
    QCOMPARE(q(card.functions[2].friendlyName), QStringLiteral("qel HSPA modem"));
    QCOMPARE(card.functions[2].portNumber, 12);
    QCOMPARE(devices[1].vendorId, 0x1234); // no driver key: kept, status 0
    QCOMPARE(devices[1].status, 0);
}

void tst_usbhubwalk::noHubsNoCard()
{
    // No hub interfaces at all: the call still returns 0 and reports both ports as 0.
    FakeUsbHost none;
    DetectResult result{-1, -1};
    QCOMPARE(detectCardComPorts(none, &result), 0);
    QCOMPARE(result.modemPort, 0);
    QCOMPARE(result.controlPort, 0);
}

void tst_usbhubwalk::comNumbers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::newRow("after COM") << "QEL Control Port (COM7)" << 7;
    QTest::newRow("two digits") << "Modem (COM15)" << 15;
    QTest::newRow("no COM: from the registry, letter case aside") << "QEL HSPA MODEM" << 12;
    // COM0 is rejected, and the registry lookup that follows finds no FriendlyName with this text.
    QTest::newRow("COM0 is not a port, and the registry knows no such name") << "QEL HSPA Modem (COM0)" << 0;
    QTest::newRow("lower-case com is not the marker") << "Port (com3)" << 0;
    QTest::newRow("unknown everywhere") << "Something else" << 0;
}

void tst_usbhubwalk::comNumbers()
{
    QFETCH(QString, name);
    // Names without a COM marker fall back to m_host's registry.
    QTEST(comPortNumber(m_host, name.toStdU16String()), "number");
}

QTEST_GUILESS_MAIN(tst_usbhubwalk)
#include "tst_usbhubwalk.moc"
