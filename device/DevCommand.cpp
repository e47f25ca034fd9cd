#include "devcommand.h"

// No card protocol is linked in yet: every command reports that no card answers.
int CMDRead(int, void*, void*)
{
    return DEV_ERR_NO_CARD;
}

int CMDWrite(int, void*, int)
{
    return DEV_ERR_NO_CARD;
}

int CMDSystemSetting(int, void*)
{
    return DEV_ERR_NO_CARD;
}
