#include "providers/CProvider.h"

#include "providers/PartLoop.h"

int CProvider::GetPart(int&, int&, const CSMS&, int) const
{
    return 0;
}

int CProvider::CountParts(const CSMS&) const
{
    return 0;
}

int CProvider::Send(CSMS&, bool, bool)
{
    return 0;
}

int CProvider::Disconnect()
{
    return 0;
}

int CProvider::Connect()
{
    return 0;
}

std::unique_ptr<CProvider> CProvider::Clone() const
{
    return std::make_unique<CProvider>(*this);
}

int CProvider::GetMode() const
{
    return 0;
}

std::vector<PartRange> CProvider::AllParts(const CSMS& message) const
{
    return PartsOneByOne(message);
}

std::vector<PartRange> CProvider::PartsOneByOne(const CSMS& message) const
{
    return partRangesWith(message,
                          [&](int& start, int& end, int k) { return GetPart(start, end, message, k); });
}
