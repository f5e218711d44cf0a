#pragma once

// The text tables the encoder and the decoder write from (the codes of the cells, the cells'
// texts) and the output they write into. Private to the two.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstring>
#include <type_traits>
#include <vector>

namespace CipherText {

// Texts of at most this many code units are kept in fixed slots that are copied whole, so the
// common one-character cells and two- or three-character codes cost one store each.
constexpr int kSlotUnits = 4;
// Output is reserved for this many code units at a time, however long the piece.
constexpr qsizetype kOutputStep = 1 << 16;

// Texts of a table (the cells, or the four codes of each cell), flat, by number: in code units
// (TextTable), or as the bytes of an encoding (ByteTable). A slot is eight bytes either way.
template <class Unit> class UnitTable
{
public:
    static constexpr int kSlot = int(8 / sizeof(Unit));

    void add(const Unit *text, qsizetype size)
    {
        Entry e;
        e.offset = static_cast<int>(m_units.size());
        e.length = static_cast<int>(size);
        std::memcpy(e.slot, text, sizeof(Unit) * static_cast<size_t>(qMin(e.length, kSlot)));
        m_units.insert(m_units.end(), text, text + size);
        m_entries.push_back(e);
        m_maxLength = qMax(m_maxLength, e.length);
    }
    void add(const QString &text)
    {
        static_assert(std::is_same_v<Unit, char16_t>, "a text goes into a table of code units");
        add(reinterpret_cast<const Unit *>(text.utf16()), text.size());
    }
    void add(const QByteArray &bytes)
    {
        static_assert(std::is_same_v<Unit, char>, "bytes go into a table of bytes");
        add(bytes.constData(), bytes.size());
    }
    int maxLength() const { return m_maxLength; }

private:
    struct Entry {
        Unit slot[kSlot] = {};
        int offset = 0;
        int length = 0;
    };

public:
    // Raw pointers into the table, for the inner loops.
    class View
    {
    public:
        View(const Entry *entries, const Unit *units) : m_entries(entries), m_units(units) {}
        // Writes text `i` at `dst`, which must have room for kSlot units past its length, and
        // returns the end of what was written. With SlotsOnly the caller knows every text fits
        // its slot, and the check is left out.
        template <bool SlotsOnly> Unit *write(int i, Unit *dst) const
        {
            const Entry &e = m_entries[i];
            if (SlotsOnly || e.length <= kSlot) {
                std::memcpy(dst, e.slot, sizeof(e.slot));
            } else {
                std::memcpy(dst, m_units + e.offset, sizeof(Unit) * size_t(e.length));
            }
            return dst + e.length;
        }

    private:
        const Entry *m_entries;
        const Unit *m_units;
    };
    View view() const { return View(m_entries.data(), m_units.data()); }

private:
    std::vector<Unit> m_units;
    std::vector<Entry> m_entries;
    int m_maxLength = 0;
};
using TextTable = UnitTable<char16_t>;
using ByteTable = UnitTable<char>;
static_assert(TextTable::kSlot == kSlotUnits, "four code units to a slot");

// Makes room at the end of `out` for `units` more code units (plus the slack that the tables
// write) and returns where they begin; finishOutput() then cuts `out` to what was written.
template <class Text> auto *reserveOutput(Text &out, qsizetype units)
{
    const qsizetype old = out.size();
    const qsizetype need = old + units + 8;
    if (out.capacity() < need) {
        out.reserve(qMax(need, 2 * out.capacity()));
    }
    out.resize(need);
    if constexpr (std::is_same_v<Text, QString>) {
        return reinterpret_cast<char16_t *>(out.data()) + old;
    } else {
        return out.data() + old;
    }
}

template <class Text, class Unit> void finishOutput(Text &out, const Unit *end)
{
    out.resize(end - reinterpret_cast<const Unit *>(out.constData()));
}

// Pieces are cut so that their output fits one reserved step.
inline qsizetype unitsPerStep(int maxOutputPerUnit)
{
    return qMax<qsizetype>(1, kOutputStep / qMax(1, maxOutputPerUnit));
}

} // namespace CipherText
