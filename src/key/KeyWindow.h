#pragma once

#include "key/KeyGrid.h"
#include "key/LegendCheck.h"

#include <QLineEdit>
#include <QSet>
#include <QWidget>

#include <array>

// One box of the key grid: a single-line box that takes one typed character, as long as
// Windows-1252 can hold it. Texts set by the program (a loaded key) may be longer.
class KeyBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit KeyBox(QWidget *parent);

    // Sets the box's text as the program does (a loaded key may be longer than one character).
    void setKeyText(const QString &text);
    bool isSettingText() const { return m_settingText; }
    QString acceptedText() const { return m_accepted; }

    // Keys that move the focus or do nothing in a box (arrows, Home, End, Tab, Escape,
    // function keys, a modifier alone): they are not typing and change no box.
    static bool isNavigationKey(const QKeyEvent *event);
    // What names the key of a press or a release whatever the modifiers: its scan code.
    static qint64 physicalKey(const QKeyEvent *event);
    // The frame drawn round the box that has the focus.
    static QColor focusFrameColour();

    // The box created just after this one, which is drawn over it where the two overlap. The
    // focused box is raised above its neighbours and goes back under this one afterwards.
    void setDrawnUnder(KeyBox *box) { m_drawnUnder = box; }

signals:
    // A key that produces a character was pressed (Backspace and Enter count), after the box
    // handled it.
    void characterTyped();
    // Any key but a navigation key was released in the box.
    void keyReleased();
    // An arrow key, Home or End was pressed: the window moves the focus.
    void navigationKeyPressed(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The keys pressed here and not yet released, by physicalKey().
    QSet<qint64> m_pressedHere;
    KeyBox *m_drawnUnder = nullptr;
    QString m_accepted;
    bool m_settingText = false;
};

// The Key window `key`: its 143 boxes are the key. It says what the user did to the key; the
// shell decides what follows.
class KeyWindow : public QWidget, public KeyGrid
{
    Q_OBJECT
public:
    KeyWindow();

    QString cell(int n) const override { return cellBox(n)->text(); }
    QString column(int c) const override { return columnBox(c)->text(); }
    QString row(int r) const override { return rowBox(r)->text(); }
    void setCell(int n, const QString &text) override { cellBox(n)->setKeyText(text); }
    void setColumn(int c, const QString &text) override { columnBox(c)->setKeyText(text); }
    void setRow(int r, const QString &text) override { rowBox(r)->setKeyText(text); }

    KeyBox *cellBox(int n) const { return m_cellBoxes[static_cast<size_t>(n)]; }
    KeyBox *columnBox(int c) const { return m_columnBoxes[static_cast<size_t>(c)]; }
    KeyBox *rowBox(int r) const { return m_rowBoxes[static_cast<size_t>(r)]; }

signals:
    // The user typed into a cell or edited a legend; the focus has moved on where it does.
    void keyChanged();
    // A legend box was checked against the other legend boxes (before keyChanged).
    void legendChecked(const LegendReport &report);
    // The user closed the window; it is only hidden.
    void closedByUser();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Focus `box` with its first character selected, so the next key replaces it.
    static void focusAndSelect(KeyBox *box);
    // The box at a place of the window's 12 x 12 layout: row -1 is the column legend, column -1
    // the row legend, and the corner holds none.
    KeyBox *boxAt(int row, int column) const;
    void moveFocus(int row, int column, int key, Qt::KeyboardModifiers modifiers);
    // The descriptions a screen reader gives with a box's name: what it holds and, for a cell,
    // the code it gives.
    void describe();
    void describeSoon();
    void cellTyped(int n);
    // Reports what the check of a legend box found; without a repetition the focus moves on.
    void legendEdited(const LegendReport &report, KeyBox *next);

    // The cells a(0)..a(120), the column legend x(0)..x(10) and the row legend y(0)..y(10).
    std::array<KeyBox *, KeyGrid::kCells> m_cellBoxes{};
    std::array<KeyBox *, KeyGrid::kSide> m_columnBoxes{};
    std::array<KeyBox *, KeyGrid::kSide> m_rowBoxes{};
    bool m_describePending = false;
};
