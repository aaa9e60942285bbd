#pragma once

#include "providers/CProvider.h"
#include "providers/TemplateShape.h"
#include "records/CSMS.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <vector>

// The two walks over a message that every provider shares. find(start, end, k) locates part k from
// start on and returns its length, as NextPart and GetPart do.

// Counts parts until the text ends or a part comes back empty.
template <typename Find>
int countPartsWith(const CSMS& message, Find&& find)
{
    const int last = int(message.testo.size()) - 1;
    int start = 0;
    int end = -1;
    int count = 0;
    for (int k = 1; find(start, end, k) > 0; ++k) {
        ++count;
        if (end == last)
            break;
        start = end + 1;
    }
    return count;
}

// The ranges of the parts, in the same walk.
template <typename Find>
std::vector<PartRange> partRangesWith(const CSMS& message, Find&& find)
{
    std::vector<PartRange> out;
    const int last = int(message.testo.size()) - 1;
    int start = 0;
    int end = -1;
    for (int k = 1; end != last; ++k) {
        if (find(start, end, k) <= 0)
            break;
        out.push_back({start, end});
        start = end + 1;
    }
    return out;
}

// The number of parts n that delivery really cuts when it numbers every part "k of n": with
// room(n, k) the subject's room in part k, the n for which the walk finds exactly n parts. `first`
// is where the search starts (the count the two quick passes give); a count that already agrees is
// kept as it is. The walk depends on n only through its number of digits, so a recount whose result
// has as many digits as the n it was made with is final, and at most one recount per digit count is
// ever needed.
//
// A subject so long that some part has no room left can make the walk end early, and then no n
// agrees (n = 9 cuts 11 parts, n = 11 only 9). The smallest n tried that is not below the parts it
// cuts is taken: the numbers delivery writes never exceed it. Such a text is never delivered whole
// and the entry points refuse it (see deliversWholeText).
template <typename Room>
int settledPartCount(const CSMS& message, int first, Room&& room, const PartLimit* rule = nullptr)
{
    const auto walk = [&](int n) {
        return countPartsWith(message, [&](int& start, int& end, int k) {
            return message.NextPart(start, end, room(n, k), rule);
        });
    };
    struct Tried
    {
        int n;
        int cut;
    };
    std::array<Tried, 13> tried{};
    size_t triedCount = 0;
    std::array<int, 12> cutFor; // by number of digits of n; -1 not walked yet
    cutFor.fill(-1);
    int n = first;
    for (;;) {
        const int digits = decimalLength(n);
        if (cutFor[size_t(digits)] >= 0) {
            tried[triedCount++] = {n, cutFor[size_t(digits)]}; // back to a length already walked: a loop
            break;
        }
        const int cut = walk(n);
        if (cut == n || decimalLength(cut) == digits)
            return cut;
        cutFor[size_t(digits)] = cut;
        tried[triedCount++] = {n, cut};
        n = cut;
    }
    // In the loop the largest n cuts no more than itself, so there is always a candidate.
    int best = INT_MAX;
    for (size_t i = 0; i < triedCount; ++i) {
        const Tried& t = tried[i];
        if (t.cut <= t.n)
            best = std::min(best, t.n);
    }
    return best;
}

// Whether the text from position `from` on still holds a character that a part would carry: the
// separators, and with eliminaSpaziIniziali the blanks, that begin a part are never sent.
inline bool restaDaInviare(const CSMS& message, int from)
{
    const QByteArray& t = message.testo;
    qsizetype s = qMax(from, 0);
    while (s < t.size() && (t[s] == '\\' || (message.eliminaSpaziIniziali && t[s] == ' ')))
        ++s;
    return s < t.size();
}
