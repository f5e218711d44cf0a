#pragma once

#include <QString>

#include <array>

// The cipher key: 121 cells a(0..120), the column legend x(0..10) and the row legend y(0..10).
// The Key window implements it over its boxes; there is no second copy of the key.
class KeyGrid
{
public:
    static constexpr int kCells = 121;
    static constexpr int kSide = 11;

    virtual ~KeyGrid() = default;

    virtual QString a(int n) const = 0;
    virtual QString x(int c) const = 0;
    virtual QString y(int r) const = 0;
    virtual void setA(int n, const QString &text) = 0;
    virtual void setX(int c, const QString &text) = 0;
    virtual void setY(int r, const QString &text) = 0;
};

// Sets `y` to the row and `x` to the column of cell `number`.
inline void Transmute(int number, int &x, int &y)
{
    int r = 1;
    while (KeyGrid::kSide * r <= number) {
        ++r;
    }
    y = r - 1;
    x = number - KeyGrid::kSide * (r - 1);
}

// A plain copy of a grid: a test double, and the snapshot a run takes when nothing can change
// the grid while it runs.
class KeySnapshot : public KeyGrid
{
public:
    KeySnapshot() = default;
    explicit KeySnapshot(const KeyGrid &grid);

    QString a(int n) const override { return cells[static_cast<size_t>(n)]; }
    QString x(int c) const override { return columns[static_cast<size_t>(c)]; }
    QString y(int r) const override { return rows[static_cast<size_t>(r)]; }
    void setA(int n, const QString &text) override { cells[static_cast<size_t>(n)] = text; }
    void setX(int c, const QString &text) override { columns[static_cast<size_t>(c)] = text; }
    void setY(int r, const QString &text) override { rows[static_cast<size_t>(r)] = text; }

    std::array<QString, kCells> cells;
    std::array<QString, kSide> columns;
    std::array<QString, kSide> rows;
};

// Copies every entry of `from` into `to`.
void copyKey(const KeyGrid &from, KeyGrid &to);

// The key a new Key window holds.
const KeySnapshot &defaultKey();
