#include "analysis/Ciphertext.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <deque>

QString PairText::symbolName(int symbol) const
{
    const auto &chars = symbolChars[static_cast<size_t>(symbol)];
    return QString(chars.first) + chars.second;
}

PairText readPairs(QStringView ciphertext)
{
    if (ciphertext.endsWith(QLatin1Char('\n'))) {
        ciphertext.chop(1);
    }
    PairText text;
    QHash<quint32, int> ids;
    const QChar space(QLatin1Char(' '));
    qsizetype i = 0;
    const qsizetype n = ciphertext.size();
    while (i < n) {
        const QChar first = ciphertext[i++];
        if (first == space) {
            continue;
        }
        if (i >= n) {
            break; // a lone last character is dropped
        }
        const QChar second = ciphertext[i++];
        if (second == space) {
            continue; // the first character is dropped; a new pair starts after the space
        }
        const QChar low = std::min(first, second);
        const QChar high = std::max(first, second);
        const quint32 code = (quint32(low.unicode()) << 16) | high.unicode();
        auto found = ids.constFind(code);
        int id;
        if (found == ids.constEnd()) {
            id = static_cast<int>(text.symbolChars.size());
            ids.insert(code, id);
            text.symbolChars.emplace_back(low, high);
        } else {
            id = *found;
        }
        text.symbols.push_back(id);
    }
    return text;
}

LegendSplit splitLegends(const std::vector<std::pair<QChar, QChar>> &pairs)
{
    QHash<QChar, std::vector<QChar>> links;
    for (const auto &pair : pairs) {
        links[pair.first].push_back(pair.second);
        links[pair.second].push_back(pair.first);
    }
    const QList<QChar> keys = links.keys();
    std::vector<QChar> chars(keys.begin(), keys.end());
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
            if (k + a <= total && reach[g + 1][size_t(k + a)] < 0) {
                reach[g + 1][size_t(k + a)] = 0;
            }
            if (k + b <= total && reach[g + 1][size_t(k + b)] < 0) {
                reach[g + 1][size_t(k + b)] = 1;
            }
        }
    }
    int k = -1;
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
    stats.pairs = text.pairCount();
    stats.symbols = text.symbolCount();
    std::vector<int> counts(size_t(stats.symbols), 0);
    for (const int symbol : text.symbols) {
        ++counts[size_t(symbol)];
    }
    const double n = stats.pairs;
    if (stats.pairs > 0) {
        stats.multiplicity = stats.symbols / n;
    }
    double coincidences = 0;
    for (const int count : counts) {
        coincidences += double(count) * (count - 1);
        const double p = count / n;
        stats.entropy -= p * std::log2(p);
    }
    if (stats.pairs > 1) {
        stats.ioc = coincidences / (n * (n - 1));
    }
    stats.entropy = std::max(0.0, stats.entropy);
    stats.legends = splitLegends(text.symbolChars);
    for (int s = 0; s < stats.symbols; ++s) {
        stats.counts.emplace_back(text.symbolName(s), counts[size_t(s)]);
    }
    std::sort(stats.counts.begin(), stats.counts.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return stats;
}
