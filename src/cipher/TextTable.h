#pragma once

// The text tables the encoder and the decoder write from (the codes of the cells, the cells'
// texts) and the output they write into. Private to the two.

#include <QString>
#include <QtGlobal>

#include <cstring>
#include <vector>

namespace CipherText {

// Texts of at most this many code units are kept in fixed slots that are copied whole, so the
// common one-character cells and two- or three-character codes cost one store each.
constexpr int kSlotUnits = 4;
// Output is reserved for this many code units at a time, however long the piece.
constexpr qsizetype kOutputStep = 1 << 16;

// Texts of a table (the cells, or the four codes of each cell), flat, by number.
class TextTable
{
public:
    void add(const QString &text)
    {
        Entry e;
        e.offset = static_cast<int>(m_units.size());
        e.length = static_cast<int>(text.size());
        std::memcpy(e.slot, text.utf16(),
                    sizeof(char16_t) * static_cast<size_t>(qMin(e.length, kSlotUnits)));
        m_units.insert(m_units.end(), text.utf16(), text.utf16() + text.size());
        m_entries.push_back(e);
        m_maxLength = qMax(m_maxLength, e.length);
    }
    int maxLength() const { return m_maxLength; }

private:
    struct Entry {
        char16_t slot[kSlotUnits] = {};
        int offset = 0;
        int length = 0;
    };

public:
    // Raw pointers into the table, for the inner loops.
    class View
    {
    public:
        View(const Entry *entries, const char16_t *units) : m_entries(entries), m_units(units) {}
        // Writes text `i` at `dst`, which must have room for kSlotUnits units past its length,
        // and returns the end of what was written. With SlotsOnly the caller knows every text
        // fits its slot, and the check is left out.
        template <bool SlotsOnly> char16_t *write(int i, char16_t *dst) const
        {
            const Entry &e = m_entries[i];
            if (SlotsOnly || e.length <= kSlotUnits) {
                std::memcpy(dst, e.slot, sizeof(e.slot));
            } else {
                std::memcpy(dst, m_units + e.offset, sizeof(char16_t) * size_t(e.length));
            }
            return dst + e.length;
        }

    private:
        const Entry *m_entries;
        const char16_t *m_units;
    };
    View view() const { return View(m_entries.data(), m_units.data()); }

private:
    std::vector<char16_t> m_units;
    std::vector<Entry> m_entries;
    int m_maxLength = 0;
};

// Makes room at the end of `out` for `units` more code units (plus the slack that TextTable
// writes) and returns where they begin; finishOutput() then cuts `out` to what was written.
inline char16_t *reserveOutput(QString &out, qsizetype units)
{
    const qsizetype old = out.size();
    const qsizetype need = old + units + kSlotUnits;
    if (out.capacity() < need) {
        out.reserve(qMax(need, 2 * out.capacity()));
    }
    out.resize(need);
    return reinterpret_cast<char16_t *>(out.data()) + old;
}

inline void finishOutput(QString &out, const char16_t *end)
{
    out.resize(end - reinterpret_cast<const char16_t *>(out.constData()));
}

// Pieces are cut so that their output fits one reserved step.
inline qsizetype unitsPerStep(int maxOutputPerUnit)
{
    return qMax<qsizetype>(1, kOutputStep / qMax(1, maxOutputPerUnit));
}

} // namespace CipherText
