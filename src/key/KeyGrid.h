#pragma once

#include <QString>

#include <array>

// The cipher key: 121 cells, the column legend (11 boxes) and the row legend (11 boxes).
// The Key window implements it over its boxes; there is no second copy of the key.
class KeyGrid
{
public:
    static constexpr int kCells = 121;
    static constexpr int kSide = 11;

    virtual ~KeyGrid() = default;

    virtual QString cell(int n) const = 0;
    virtual QString column(int c) const = 0;
    virtual QString row(int r) const = 0;
    virtual void setCell(int n, const QString &text) = 0;
    virtual void setColumn(int c, const QString &text) = 0;
    virtual void setRow(int r, const QString &text) = 0;
};

// Where a cell lies: cell n is in row n / 11 and column n % 11, counted from 0.
struct CellPosition {
    int row;
    int column;
};

constexpr CellPosition positionOf(int cell)
{
    return {cell / KeyGrid::kSide, cell % KeyGrid::kSide};
}

// A plain copy of a grid: a test double, and the snapshot a run takes when nothing can change
// the grid while it runs.
class KeySnapshot : public KeyGrid
{
public:
    KeySnapshot() = default;
    explicit KeySnapshot(const KeyGrid &grid);

    QString cell(int n) const override { return cells[static_cast<size_t>(n)]; }
    QString column(int c) const override { return columns[static_cast<size_t>(c)]; }
    QString row(int r) const override { return rows[static_cast<size_t>(r)]; }
    void setCell(int n, const QString &text) override { cells[static_cast<size_t>(n)] = text; }
    void setColumn(int c, const QString &text) override { columns[static_cast<size_t>(c)] = text; }
    void setRow(int r, const QString &text) override { rows[static_cast<size_t>(r)] = text; }

    std::array<QString, kCells> cells;
    std::array<QString, kSide> columns;
    std::array<QString, kSide> rows;
};

// Copies every entry of `from` into `to`.
void copyKey(const KeyGrid &from, KeyGrid &to);

// The key a new Key window holds.
const KeySnapshot &defaultKey();
