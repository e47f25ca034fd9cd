#pragma once

#include "InterfaceTable.h"

// An interface table whose rows the test sets; `readable = false` makes every read fail.
class FakeInterfaceTable final : public InterfaceTable
{
public:
    QList<InterfaceRow> rows;
    bool readable = true;

    bool read(QList<InterfaceRow>& out) const override
    {
        if (!readable)
            return false;
        out = rows;
        return true;
    }
};
