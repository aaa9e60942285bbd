#pragma once

#include "providers/CProvider.h"

#include <list>
#include <memory>

// Owns at most one provider. Copies clone it; two handles are equal when both are empty or both
// hold providers whose names are equal ignoring letter case.
class CProviderRef
{
public:
    CProviderRef() = default;
    explicit CProviderRef(std::unique_ptr<CProvider> p) : m_p(std::move(p)) {}
    CProviderRef(const CProviderRef& other) : m_p(other.m_p ? other.m_p->Clone() : nullptr) {}
    CProviderRef(CProviderRef&&) noexcept = default;
    CProviderRef& operator=(const CProviderRef& other);
    CProviderRef& operator=(CProviderRef&&) noexcept = default;

    CProvider* get() const { return m_p.get(); }
    CProvider* operator->() const { return m_p.get(); }
    CProvider& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    friend bool operator==(const CProviderRef& a, const CProviderRef& b);

private:
    std::unique_ptr<CProvider> m_p;
};

using ProviderList = std::list<CProviderRef>;

// Provider names are compared ignoring letter case everywhere.
bool SameProviderName(const QByteArray& a, const QByteArray& b);
// The first provider of the list with that name, or null.
const CProvider* FindProvider(const ProviderList& list, const QByteArray& name);
