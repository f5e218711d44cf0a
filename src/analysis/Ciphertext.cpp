/*
 * Turns a ciphertext into numbered two-character symbols and draws statistics and possible key
 * legends from them. PairReader takes the text in pieces, holding a half-read pair between calls,
 * and finish() settles the last pair and hands the result over. The resulting PairText feeds both
 * lackingRepeats(), which looks for codes written twice in a row, and analyzeCiphertext(), which
 * counts symbols and calls splitLegends(). The split sorts characters into two sides by the pairs
 * they share, and fitLegends() then turns its independent groups over until both sides fit the
 * key.
 */
#include "analysis/Ciphertext.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <deque>

// The id must be a valid index into symbolChars. The lower character comes first, so AB and BA are
// both named AB.
QString PairText::symbolName(int symbol) const
{
    const auto &chars = symbolChars[static_cast<size_t>(symbol)];
    return QString(chars.first) + chars.second;
}

PairReader::PairReader(qint64 keep, bool countRest) : m_keep(keep), m_countRest(countRest) {}

// Returns false once a new symbol would exceed kMaxSymbols, and on each later call. Reaching the
// keep limit without counting the rest returns true, and later pieces are ignored.
bool PairReader::add(QStringView piece)
{
    if (m_tooMany || m_text.more) {
        return !m_tooMany;
    }
    const QChar space(QLatin1Char(' '));
    for (const QChar c : piece) {
        // Kept across pieces so finish() recognizes a final CR LF even when a cut falls between
        // the two.
        m_beforeLast = m_last;
        m_last = c;
        // Layout leaves the pending character alone, so an A and a B on either side of a line
        // break still form one pair.
        switch (c.unicode()) {
        case '\n':
            ++m_text.lineBreaks;
            continue;
        case '\r':
            ++m_text.carriageReturns;
            continue;
        case '\t':
            ++m_text.tabs;
            continue;
        default:
            break;
        }
        if (!m_hasPending) {
            if (c != space) {
                m_pending = c;
                m_hasPending = true;
            } else {
                m_lastSpaced = true;
            }
            continue;
        }
        m_hasPending = false;
        if (c == space) {
            // The first character is dropped; a new pair starts after the space. What stood
            // between the last pair and this one was no code of it: it repeats nothing.
            m_lastPair = 0;
            continue;
        }
        // This must run before the fields below are overwritten, while they still describe the
        // previous pair and its space.
        settleLastPair();
        const bool keep = !full();
        if (!keep && !m_countRest) {
            // The previous pair was settled just above. Clearing it keeps finish() from settling
            // it again and taking it for its own repeat.
            m_lastPair = 0;
            m_text.more = true;
            return true;
        }
        // The written order is kept here, while the code below is sorted. BA gives 0x00420041 here
        // but shares the code 0x00410042 with AB.
        m_lastPair = (quint32(m_pending.unicode()) << 16) | c.unicode();
        m_lastSpaced = false;
        ++m_pairsRead;
        const QChar low = std::min(m_pending, c);
        const QChar high = std::max(m_pending, c);
        const quint32 code = (quint32(low.unicode()) << 16) | high.unicode();
        auto found = m_ids.constFind(code);
        int id;
        if (found == m_ids.constEnd()) {
            if (int(m_text.symbolChars.size()) >= kMaxSymbols) {
                m_tooMany = true;
                return false;
            }
            id = static_cast<int>(m_text.symbolChars.size());
            m_ids.insert(code, id);
            m_text.symbolChars.emplace_back(low, high);
            m_text.symbolCounts.push_back(0);
        } else {
            id = *found;
        }
        m_lastId = id;
        ++m_text.symbolCounts[size_t(id)];
        ++m_text.totalPairs;
        if (keep) {
            m_text.symbols.push_back(id);
        }
    }
    return true;
}

// The last pair's space is known once the next pair begins (or the text ends): it is then
// told whether it repeats the pair before it exactly.
void PairReader::settleLastPair()
{
    const qint64 at = m_pairsRead - 1;
    // An exact repeat needs the same characters in the same order and the same spacing; AB
    // followed by BA is the same symbol but no repeat. The index stored is that of the second
    // pair.
    if (m_pairsRead >= 2 && m_pairsRead <= m_keep && m_lastPair != 0 &&
        m_lastPair == m_earlierPair && m_lastSpaced == m_earlierSpaced) {
        m_text.repeats.push_back(int(at));
    }
    if (m_lastPair != 0 && m_pairsRead <= m_keep && m_lastId >= 0) {
        if (size_t(m_lastId) >= m_written.size()) {
            m_written.resize(size_t(m_lastId) + 1);
        }
        Written &before = m_written[size_t(m_lastId)];
        // Two 16-bit characters and the space flag take 33 bits, hence the 64-bit type.
        const quint64 form = (quint64(m_lastPair) << 1) | (m_lastSpaced ? 1 : 0);
        // Immediate neighbours are left out, so the share of alike recurrences is measured apart
        // from the repeats it is later compared with.
        if (before.at >= 0 && before.at != at - 1) {
            ++m_text.recurrences;
            m_text.alikeRecurrences += before.form == form;
        }
        before = {form, at};
    }
    m_earlierPair = m_lastPair;
    m_earlierSpaced = m_lastSpaced;
}

// Ends the reader's use, since the text is moved out. A character still waiting for its partner is
// dropped.
PairText PairReader::finish()
{
    settleLastPair();
    m_written.clear();
    // The line break that ends a file is not layout the user would be told of.
    if (!m_text.more && m_last == QLatin1Char('\n')) {
        --m_text.lineBreaks;
        if (m_beforeLast == QLatin1Char('\r')) {
            --m_text.carriageReturns;
        }
    }
    m_ids.clear();
    m_hasPending = false;
    return std::move(m_text);
}

PairText readPairs(QStringView ciphertext)
{
    PairReader reader;
    reader.add(ciphertext);
    return reader.finish();
}

// Finds the places where a code was probably repeated because the character stood in no cell.
// Returns their indexes, or nothing if chance could explain them.
std::vector<int> lackingRepeats(const PairText &text)
{
    int adjacent = 0; // a symbol right after itself, however written
    for (size_t i = 1; i < text.symbols.size(); ++i) {
        adjacent += text.symbols[i] == text.symbols[i - 1];
    }
    // The share of recurring symbols written the same way estimates how often a doubled letter
    // looks like an exact repeat. With 3 of 12 alike and 10 adjacent symbols, chance explains 2.5,
    // so 5 exact repeats are enough and 4 are not.
    const double alike =
        text.recurrences > 0 ? double(text.alikeRecurrences) / double(text.recurrences) : 1;
    const int exact = int(text.repeats.size());
    // Twice as many as doubled letters alone would give, and a few at least.
    return exact >= 4 && exact >= 2 * alike * adjacent ? text.repeats : std::vector<int>();
}

// Two-colours the graph whose edges are the pairs. AB and BC give the sides AC and B; adding AC
// closes an odd circle and makes the split impossible.
LegendSplit splitLegends(const std::vector<std::pair<QChar, QChar>> &pairs)
{
    QHash<QChar, std::vector<QChar>> links;
    for (const auto &pair : pairs) {
        links[pair.first].push_back(pair.second);
        links[pair.second].push_back(pair.first);
    }
    const QList<QChar> keys = links.keys();
    std::vector<QChar> chars(keys.begin(), keys.end());
    // Hash order varies, so sorting makes the groups and their sides repeatable.
    std::sort(chars.begin(), chars.end());
    QHash<QChar, int> side;
    LegendSplit split;
    split.possible = true;
    for (const QChar start : chars) {
        if (side.contains(start)) {
            continue;
        }
        // Breadth first from the group's lowest character, which goes to the first side.
        QString groupSides[2];
        std::deque<QChar> queue{start};
        side.insert(start, 0);
        while (!queue.empty()) {
            const QChar c = queue.front();
            queue.pop_front();
            const int s = side.value(c);
            groupSides[s] += c;
            for (const QChar next : links.value(c)) {
                const auto found = side.constFind(next);
                if (found == side.constEnd()) {
                    side.insert(next, 1 - s);
                    queue.push_back(next);
                } else if (*found == s) {
                    split.possible = false; // a pair of one character, or an odd circle
                }
            }
        }
        for (QString &group : groupSides) {
            std::sort(group.begin(), group.end());
        }
        split.groups.emplace_back(groupSides[0], groupSides[1]);
    }
    if (!split.possible) {
        split.groups.clear();
        return split;
    }
    for (const QChar c : chars) {
        (side.value(c) == 0 ? split.first : split.second) += c;
    }
    return split;
}

// Each side may hold at most the given number of characters. On failure columns and rows are left
// untouched.
bool fitLegends(const LegendSplit &split, int side, QString &columns, QString &rows)
{
    if (!split.possible) {
        return false;
    }
    // Which first-side sizes can the groups reach, turning each over or not; keep the choice.
    const size_t count = split.groups.size();
    int total = 0;
    for (const auto &group : split.groups) {
        total += static_cast<int>(group.first.size() + group.second.size());
    }
    // reach[g][k]: after the first g groups, k characters on the column side; -1 unreachable,
    // else 0 (kept) or 1 (turned over) for group g − 1.
    std::vector<std::vector<int>> reach(count + 1, std::vector<int>(size_t(total) + 1, -1));
    reach[0][0] = 0;
    for (size_t g = 0; g < count; ++g) {
        const int a = static_cast<int>(split.groups[g].first.size());
        const int b = static_cast<int>(split.groups[g].second.size());
        for (int k = 0; k <= total; ++k) {
            if (reach[g][size_t(k)] < 0) {
                continue;
            }
            // The first choice that reaches a size is kept. Any one will do, because it was
            // recorded from a reachable size of the groups before it.
            if (k + a <= total && reach[g + 1][size_t(k + a)] < 0) {
                reach[g + 1][size_t(k + a)] = 0;
            }
            if (k + b <= total && reach[g + 1][size_t(k + b)] < 0) {
                reach[g + 1][size_t(k + b)] = 1;
            }
        }
    }
    int k = -1;
    // Takes the largest column side that fits while the rows fit too. Groups of 3+1 and 2+1 with a
    // side of 4 reach 4 columns and 3 rows by turning the second over.
    for (int c = std::min(side, total); c >= 0; --c) {
        if (reach[count][size_t(c)] >= 0 && total - c <= side) {
            k = c;
            break;
        }
    }
    if (k < 0) {
        return false;
    }
    columns.clear();
    rows.clear();
    // Walks the choices backwards; taking each group's column share off k gives the size at which
    // the previous group's choice is stored.
    for (size_t g = count; g-- > 0;) {
        const auto &group = split.groups[g];
        const bool turned = reach[g + 1][size_t(k)] == 1;
        columns += turned ? group.second : group.first;
        rows += turned ? group.first : group.second;
        k -= static_cast<int>(turned ? group.second.size() : group.first.size());
    }
    std::sort(columns.begin(), columns.end());
    std::sort(rows.begin(), rows.end());
    return true;
}

CiphertextStats analyzeCiphertext(const PairText &text)
{
    CiphertextStats stats;
    stats.pairs = text.totalPairs;
    stats.symbols = text.symbolCount();
    const std::vector<qint64> &counts = text.symbolCounts;
    const double n = double(stats.pairs);
    if (stats.pairs > 0) {
        stats.multiplicity = stats.symbols / n;
    }
    double coincidences = 0;
    // Each symbol was counted at least once, so the logarithm is finite, and without pairs the
    // loop does not run, so n is never a zero divisor.
    for (const qint64 count : counts) {
        coincidences += double(count) * double(count - 1);
        const double p = double(count) / n;
        stats.entropy -= p * std::log2(p);
    }
    if (stats.pairs > 1) {
        // The chance that two different pairs picked at random are the same symbol: counts of 3
        // and 1 give 6 / 12 = 0.5.
        stats.ioc = coincidences / (n * (n - 1));
    }
    stats.entropy = std::max(0.0, stats.entropy);
    stats.legends = splitLegends(text.symbolChars);
    for (int s = 0; s < stats.symbols; ++s) {
        stats.counts.emplace_back(text.symbolName(s), counts[size_t(s)]);
    }
    // Most frequent first, with ties ordered by name so the result does not depend on reading
    // order.
    std::sort(stats.counts.begin(), stats.counts.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return stats;
}
