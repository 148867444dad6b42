/*
 * Turns chart commands into drawn lines and maps their end points onto the loaded bars. Lines pile
 * up in indexLines across commands until cleared, and barIndex searches klines, so the bars must
 * be set before points are looked up.
 */
#include "market/data/IndexLineHelper.h"

#include <cmath>

#include "core/net/JsonHelper.h"
#include "market/data/CKLineIndex.h"

void IndexLineHelper::setKlines(const platform::List& bars) {
    klines.clear();
    CKLineIndex::appendKlines(bars, klines);
}

bool IndexLineHelper::updateIndexLine(const platform::Dict& command) {
    if (!command) return false;
    const platform::List states = command->objectForKey("states").asList();
    if (!states || states->count() == 0) return false;
    for (size_t s = 0; s < states->count(); ++s) {
        const auto state = JsonHelper::initWithJosnString(states->objectAtIndex(s).string());
        const int32_t type = state->GetInt("type");
        int32_t lineType = 0;
        if (type == 1) lineType = 3;
        if (type == 2) lineType = 1;
        if (type == 3) lineType = 2;
        // Drops lines from earlier commands and from earlier states of this one: types 1, 5, 2 in
        // a row leave only the last state's lines.
        if (type == 5) {
            indexLines.clear();
            continue;
        }
        if (lineType == 0) continue;
        const platform::List list = state->GetArray("list");
        if (!list) continue;
        for (size_t i = 0; i < list->count(); ++i) {
            const auto entry = JsonHelper::initWithJosn(list->objectAtIndex(i).dictValue());
            IndexLine line;
            line._indexLineType = lineType;
            line._startPointScale = entry->GetDouble("starty");
            line._startPointIndex = entry->GetInt("startindex");
            line._startPointTime = entry->GetLongLong("starttime");
            line._endPointScale = entry->GetDouble("endy");
            line._endPointIndex = entry->GetInt("endindex");
            line._endPointTime = entry->GetLongLong("endtime");
            indexLines.push_back(line);
        }
    }
    // True means states were present, even if no line was added.
    return true;
}

// The hinted index wins if its bar has the given time, else the first bar with that time. With no
// match among 100 bars, index 40 gives 0 but 120 comes back unchanged, so the result can lie
// outside klines.
int32_t IndexLineHelper::barIndex(int32_t index, int64_t time) const {
    const auto n = static_cast<int32_t>(klines.size());
    const bool valid = index >= 0 && index < n;
    if (valid && klines[index].m_nTime == time) return index;
    for (int32_t i = 0; i < n; ++i) {
        if (klines[i].m_nTime == time) return i;
    }
    return valid ? 0 : index;
}
