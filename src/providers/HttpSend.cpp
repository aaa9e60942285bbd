#include "providers/CHttpProvider.h"

// Delivery over HTTP fills these in; until then nothing is sent and nothing counts as delivered.
int CHttpProvider::Send(CSMS&, bool, bool)
{
    return 0;
}

int CHttpProvider::Disconnect()
{
    return 0;
}

int CHttpProvider::Connect()
{
    return 0;
}
