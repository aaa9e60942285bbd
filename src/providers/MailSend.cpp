#include "providers/CMailProvider.h"

// Delivery by mail fills these in; until then nothing is sent and nothing counts as delivered.
int CMailProvider::Send(CSMS&, bool, bool)
{
    return 0;
}

int CMailProvider::Disconnect()
{
    return 0;
}

int CMailProvider::Connect()
{
    return 0;
}
