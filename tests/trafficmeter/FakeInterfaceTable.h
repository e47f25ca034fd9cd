#pragma once

#include "InterfaceTable.h"

// An interface table whose rows the test sets; `readable = false` makes every read fail.
class FakeInterfaceTable final : public InterfaceTable
{
public:
    std::vector<InterfaceRow> rows;
    bool readable = true;

    bool read(std::vector<InterfaceRow>& out) const override
    {
        if (!readable)
            return false;
        out = rows;
        return true;
    }
};
