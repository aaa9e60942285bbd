#pragma once

#include "providers/CProvider.h"
#include "records/CSMS.h"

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
