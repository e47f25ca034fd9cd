#pragma once

#include "InterfaceTable.h"

#include <QByteArray>

// The kernel's interface list and byte counters, read over rtnetlink (RTM_GETLINK dump) in the network
// namespace of the calling thread.
class InterfaceTableLinux final : public InterfaceTable
{
public:
    bool read(std::vector<InterfaceRow>& rows) const override;
};

// How a link of this ARPHRD type and name is described in the table.
QByteArray describeLink(unsigned short type, const QByteArray& name);
