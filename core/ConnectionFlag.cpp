#include "ConnectionFlag.h"

std::atomic_bool& connectionFlag()
{
    static std::atomic_bool flag{false};
    return flag;
}
