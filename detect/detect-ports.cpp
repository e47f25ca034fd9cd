// Prints the attached card's ports, for scripts: "modem=/dev/ttyUSB0 control=/dev/ttyUSB2".
// Exit status 0 when both were found, 1 when no card is attached.
#include "DetectedPorts.h"

#include <cstdio>

int main()
{
    const DetectedPorts ports = detectCardPorts();
    if (!ports.found())
        return 1;
    std::printf("modem=%s control=%s\n", qPrintable(ports.modem->devicePath), qPrintable(ports.control->devicePath));
    return 0;
}
