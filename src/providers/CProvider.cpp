#include "providers/CProvider.h"

#include "providers/PartLoop.h"
#include "records/CSMS.h"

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

bool CProvider::DeliversWholeText(const CSMS& message) const
{
    const std::vector<PartRange> parts = AllParts(message);
    if (qsizetype(parts.size()) != CountParts(message))
        return false;
    int start = parts.empty() ? 0 : parts.back().end + 1;
    if (start >= message.testo.size())
        return true;
    // NextPart first skips what is never sent; anything left over is text that no part carries.
    int end = -1;
    message.NextPart(start, end, 0);
    return start >= message.testo.size();
}
