#pragma once

#include "key/KeyGrid.h"
#include "key/LegendCheck.h"

#include <QLineEdit>
#include <QWidget>

#include <array>

class Windows;

// One box of the key grid: a single-line box that takes one typed character, as long as
// Windows-1252 can hold it. Texts set by the program (a loaded key) may be longer.
class KeyBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit KeyBox(QWidget *parent);

signals:
    // A key that produces a character was pressed (Backspace and Enter count), after the box
    // handled it.
    void characterTyped();
    // Any key was released in the box.
    void keyReleased();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
};

// The Key window `key`: its 143 boxes are the key.
class KeyWindow : public QWidget, public KeyGrid
{
    Q_OBJECT
public:
    explicit KeyWindow(Windows &windows);

    QString a(int n) const override { return m_a[static_cast<size_t>(n)]->text(); }
    QString x(int c) const override { return m_x[static_cast<size_t>(c)]->text(); }
    QString y(int r) const override { return m_y[static_cast<size_t>(r)]->text(); }
    void setA(int n, const QString &text) override { m_a[static_cast<size_t>(n)]->setText(text); }
    void setX(int c, const QString &text) override { m_x[static_cast<size_t>(c)]->setText(text); }
    void setY(int r, const QString &text) override { m_y[static_cast<size_t>(r)]->setText(text); }

    KeyBox *cellBox(int n) const { return m_a[static_cast<size_t>(n)]; }
    KeyBox *columnBox(int c) const { return m_x[static_cast<size_t>(c)]; }
    KeyBox *rowBox(int r) const { return m_y[static_cast<size_t>(r)]; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Focus `box` with its first character selected, so the next key replaces it.
    static void focusAndSelect(KeyBox *box);
    void cellTyped(int n);
    // Shows what the check of a legend box found; without a repetition the focus moves on.
    void legendChecked(const LegendReport &report, KeyBox *next);

    Windows &m_windows;
    std::array<KeyBox *, KeyGrid::kCells> m_a{};
    std::array<KeyBox *, KeyGrid::kSide> m_x{};
    std::array<KeyBox *, KeyGrid::kSide> m_y{};
};
