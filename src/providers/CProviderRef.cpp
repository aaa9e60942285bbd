/*
 * Copies provider handles by cloning what they own, and looks providers up by name without regard
 * to case.
 */
#include "providers/CProviderRef.h"

#include "records/Codec.h"

CProviderRef& CProviderRef::operator=(const CProviderRef& other)
{
    if (this != &other)
        m_p = other.m_p ? other.m_p->Clone() : nullptr;
    return *this;
}

bool operator==(const CProviderRef& a, const CProviderRef& b)
{
    if (!a.m_p || !b.m_p)
        return !a.m_p && !b.m_p;
    return SameProviderName(a.m_p->name, b.m_p->name);
}

bool SameProviderName(const QByteArray& a, const QByteArray& b)
{
    // Decoded before comparing, so accented letters match too: bytes E0 and C0, "à" and "À", count
    // as equal.
    return codec::fromWin1252(a).compare(codec::fromWin1252(b), Qt::CaseInsensitive) == 0;
}

const CProvider* FindProvider(const ProviderList& list, const QByteArray& name)
{
    for (const CProviderRef& ref : list) {
        if (ref && SameProviderName(ref->name, name))
            return ref.get();
    }
    return nullptr;
}
