#pragma once

#include <QtGlobal>

// A rule that may end a part earlier than the character count does: a gateway that pays by what the
// network carries rather than by characters. NextPart asks it once per part.
class PartLimit
{
public:
    virtual ~PartLimit() = default;
    // The first position (exclusive end) a part that begins at start may not reach, no further than
    // charLimit; overhead is what the subject of that part takes, in characters.
    virtual qint64 limit(qint64 start, qint64 charLimit, int overhead) const = 0;
};
