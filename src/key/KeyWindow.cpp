#include "key/KeyWindow.h"

#include "base/Ansi.h"
#include "base/QuietText.h"
#include "base/Twips.h"
#include "base/WindowStyle.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QValidator>

namespace {

// The one-character typing limit, and no character Windows-1252 cannot hold (a saved key must
// equal the grid). Texts the program sets pass; from a longer one the user may only delete.
class KeyBoxValidator : public QValidator
{
public:
    explicit KeyBoxValidator(KeyBox *box) : QValidator(box), m_box(box) {}

    State validate(QString &input, int &) const override
    {
        if (m_box->isSettingText()) {
            return Acceptable;
        }
        if (!Ansi::canEncode(input)) {
            return Invalid;
        }
        if (input.size() <= 1 || isDeletion(m_box->acceptedText(), input)) {
            return Acceptable;
        }
        return Invalid;
    }

private:
    // True when `after` is `before` with one run of characters taken out.
    static bool isDeletion(const QString &before, const QString &after)
    {
        if (after.size() >= before.size()) {
            return false;
        }
        qsizetype prefix = 0;
        while (prefix < after.size() && after.at(prefix) == before.at(prefix)) {
            ++prefix;
        }
        return QStringView(before).right(after.size() - prefix) == QStringView(after).mid(prefix);
    }

    KeyBox *m_box;
};

const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);
// The boxes stand on black whatever the desktop's palette, so that red reads at 5.3 : 1 and
// green at 15 : 1.
const QColor kBoxBackground(0, 0, 0);

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

// A box's text as a screen reader should say it.
QString spoken(const QString &text)
{
    if (text.isEmpty()) {
        return QStringLiteral("empty");
    }
    if (text == QLatin1String(" ")) {
        return QStringLiteral("space");
    }
    if (text.size() == 1 && !text.at(0).isPrint()) {
        return QStringLiteral("character %1").arg(text.at(0).unicode());
    }
    // A screen reader says N and n alike.
    if (text.size() == 1 && text.at(0).isUpper()) {
        return QStringLiteral("capital ") + text;
    }
    return text;
}

} // namespace

KeyBox::KeyBox(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new KeyBoxValidator(this));
    // The validator judges an edit against the text before it.
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_accepted = text; });
    setFixedSize(Twips::toPixels(255), Twips::toPixels(285));
    setTextMargins(0, 0, 0, 0);
    setAlignment(Qt::AlignCenter);
    QFont f = font();
    f.setPixelSize(11);
    // Smoothed edges of such small strokes would dim the characters well below the box
    // colours' contrast.
    f.setStyleStrategy(QFont::NoAntialias);
    setFont(f);
}

void KeyBox::setKeyText(const QString &text)
{
    m_settingText = true;
    setText(text);
    m_settingText = false;
}

bool KeyBox::isNavigationKey(const QKeyEvent *event)
{
    const int key = event->key();
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        return true;
    default:
        return (key >= Qt::Key_F1 && key <= Qt::Key_F35) || isModifierKey(key);
    }
}

qint64 KeyBox::physicalKey(const QKeyEvent *event)
{
    // The key code of one key differs with and without Shift (Key_Exclam, Key_1), and a fast
    // typist lets go of Shift first: the press and its release are matched by the key itself,
    // which the window system's scan code names. Events without one (made by the program)
    // fall back to the key code.
    if (event->nativeScanCode() != 0) {
        return qint64(1) << 32 | event->nativeScanCode();
    }
    return event->key();
}

QColor KeyBox::focusFrameColour()
{
    return QColor(255, 255, 255);
}

void KeyBox::keyPressEvent(QKeyEvent *event)
{
    if (isNavigationKey(event)) {
        const int key = event->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
            key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End) {
            event->accept();
            emit navigationKeyPressed(key, event->modifiers());
        } else {
            // Escape and the function keys are the window's or the program's.
            event->ignore();
        }
        return;
    }
    m_pressedHere.insert(physicalKey(event));
    QLineEdit::keyPressEvent(event);
    const int key = event->key();
    const bool producesCharacter = key == Qt::Key_Backspace || key == Qt::Key_Return ||
                                   key == Qt::Key_Enter ||
                                   (key != Qt::Key_Delete && !event->text().isEmpty());
    if (producesCharacter) {
        emit characterTyped();
    }
}

void KeyBox::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    // The keyboard sends a release to whichever box has the focus by then; only a key that was
    // pressed in this box counts as released in it, or typing would skip boxes.
    if (m_pressedHere.remove(physicalKey(event))) {
        emit keyReleased();
    }
}

void KeyBox::focusInEvent(QFocusEvent *event)
{
    // Boxes overlap: the focused one comes to the top so its whole frame shows.
    raise();
    QLineEdit::focusInEvent(event);
}

void KeyBox::focusOutEvent(QFocusEvent *event)
{
    m_pressedHere.clear();
    if (m_drawnUnder) {
        stackUnder(m_drawnUnder);
    }
    QLineEdit::focusOutEvent(event);
}

void KeyBox::paintEvent(QPaintEvent *)
{
    // The box draws itself rather than through the style: styles frame a line edit and pad its
    // text so differently (the Adwaita styles cut a character by its neighbours' frames) that
    // such a small box only reads the same everywhere when its frame and text are its own.
    // The frame is the box's background colour, as the boxes overlap by design.
    QPainter painter(this);
    const QRect r = rect();
    const QPalette &p = palette();
    const QPalette::ColorGroup group = isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    painter.fillRect(r, p.color(group, QPalette::Base));
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const QString shown = displayText();
    const int textWidth = metrics.horizontalAdvance(shown);
    // Centred as the box's alignment asks; a longer text from a key file starts at the left.
    const int left = textWidth <= r.width() - 2 ? (r.width() - textWidth) / 2 : 1;
    const int top = (r.height() - metrics.height()) / 2;
    const int baseline = top + metrics.ascent();
    const auto xAt = [&](qsizetype position) {
        return left + metrics.horizontalAdvance(shown.left(position));
    };
    painter.setPen(p.color(group, QPalette::Text));
    painter.drawText(left, baseline, shown);
    if (hasSelectedText()) {
        const qsizetype from = selectionStart();
        const qsizetype length = selectedText().size();
        const QRect selection(QPoint(xAt(from), top),
                              QPoint(xAt(from + length) - 1, top + metrics.height() - 1));
        painter.fillRect(selection, p.color(group, QPalette::Highlight));
        painter.setPen(p.color(group, QPalette::HighlightedText));
        painter.setClipRect(selection);
        painter.drawText(left, baseline, shown);
        painter.setClipping(false);
    } else if (hasFocus()) {
        const int x = xAt(cursorPosition());
        painter.fillRect(QRect(x, top, 1, metrics.height()), p.color(group, QPalette::Text));
    }
    if (hasFocus()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(focusFrameColour());
        const QRect r = rect();
        const int w = 2;
        painter.drawRect(r.left(), r.top(), r.width(), w);
        painter.drawRect(r.left(), r.bottom() - w + 1, r.width(), w);
        painter.drawRect(r.left(), r.top(), w, r.height());
        painter.drawRect(r.right() - w + 1, r.top(), w, r.height());
    }
}

KeyWindow::KeyWindow() : QWidget(nullptr, WindowStyle::toolWindowFlags())
{
    setObjectName(QStringLiteral("key"));
    setWindowTitle(QStringLiteral("Key"));
    setFixedSize(Twips::toPixels(2880), Twips::toPixels(2880));
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, windowPalette.color(QPalette::WindowText));
    setPalette(windowPalette);
    setAutoFillBackground(true);

    KeyBox *previous = nullptr;
    // Every box is made the same way; `row` and `column` are its place in the 12 x 12 layout
    // (see boxAt()), from which the arrow keys move.
    auto makeBox = [&](const QString &name, const QColor &textColour, int row, int column) {
        auto *box = new KeyBox(this);
        box->setObjectName(name);
        QPalette p = box->palette();
        p.setColor(QPalette::Base, kBoxBackground);
        // The style draws a box's frame from this colour: black too, so that no palette gives
        // the frames a shade the focus frame would not stand out from.
        p.setColor(QPalette::Window, kBoxBackground);
        p.setColor(QPalette::Text, textColour);
        // A selected character shows in reverse, as readable as the others.
        p.setColor(QPalette::Highlight, textColour);
        p.setColor(QPalette::HighlightedText, kBoxBackground);
        box->setPalette(p);
        box->move(Twips::toPixels(240 + 240 * column), Twips::toPixels(240 + 240 * row));
        // Boxes overlap by design; the later (lower, righter) box is drawn over the earlier one.
        if (previous) {
            previous->setDrawnUnder(box);
        }
        previous = box;
        // A whole key set at once (New, Load, a fill) is described once it is in, so that a
        // screen reader hears of each box that changed once rather than of every step (which
        // kept Orca busy for seconds).
        connect(box, &QLineEdit::textChanged, this, &KeyWindow::describeSoon);
        connect(box, &KeyBox::navigationKeyPressed, this,
                [this, row, column](int key, Qt::KeyboardModifiers modifiers) {
                    moveFocus(row, column, key, modifiers);
                });
        // New, Load and a fill set every box at once; only the focused box's text is heard.
        QuietText::whileUnfocused(box);
        return box;
    };
    // Created in tab order: x, then y, then a. Both legends can be typed in one run: x(10)
    // passes to y(0), y(10) to the first cell.
    for (int c = 0; c < kSide; ++c) {
        KeyBox *box = makeBox(QStringLiteral("x(%1)").arg(c), kGreen, -1, c);
        m_columnBoxes[static_cast<size_t>(c)] = box;
        box->setAccessibleName(QStringLiteral("Column legend %1").arg(c + 1));
        box->setToolTip(QStringLiteral("x%1").arg(c + 1));
        connect(box, &KeyBox::keyReleased, this, [this, c] {
            legendEdited(checkColumnLegend(*this, c), c < kSide - 1 ? columnBox(c + 1) : rowBox(0));
        });
    }
    for (int r = 0; r < kSide; ++r) {
        KeyBox *box = makeBox(QStringLiteral("y(%1)").arg(r), kGreen, r, -1);
        m_rowBoxes[static_cast<size_t>(r)] = box;
        box->setAccessibleName(QStringLiteral("Row legend %1").arg(r + 1));
        box->setToolTip(QStringLiteral("y%1").arg(r + 1));
        connect(box, &KeyBox::keyReleased, this, [this, r] {
            legendEdited(checkRowLegend(*this, r), r < kSide - 1 ? rowBox(r + 1) : cellBox(0));
        });
    }
    for (int n = 0; n < kCells; ++n) {
        const CellPosition at = positionOf(n);
        KeyBox *box = makeBox(QStringLiteral("a(%1)").arg(n), kRed, at.row, at.column);
        m_cellBoxes[static_cast<size_t>(n)] = box;
        box->setAccessibleName(
            QStringLiteral("Cell, row %1, column %2").arg(at.row + 1).arg(at.column + 1));
        box->setToolTip(
            QStringLiteral("(%1) x%2 y%3").arg(n + 1).arg(at.column + 1).arg(at.row + 1));
        connect(box, &KeyBox::characterTyped, this, [this, n] { cellTyped(n); });
    }

    // The default key is described at once, in one go, rather than box by box as it goes in.
    m_describePending = true;
    copyKey(defaultKey(), *this);
    m_describePending = false;
    describe();
}

void KeyWindow::focusAndSelect(KeyBox *box)
{
    box->setFocus(Qt::OtherFocusReason);
    box->setSelection(0, 1);
}

KeyBox *KeyWindow::boxAt(int row, int column) const
{
    if (row < -1 || row >= kSide || column < -1 || column >= kSide || (row < 0 && column < 0)) {
        return nullptr;
    }
    if (row < 0) {
        return columnBox(column);
    }
    if (column < 0) {
        return rowBox(row);
    }
    return cellBox(row * kSide + column);
}

void KeyWindow::moveFocus(int row, int column, int key, Qt::KeyboardModifiers modifiers)
{
    // The boxes as they lie on the screen.
    int toRow = row;
    int toColumn = column;
    const bool wholeGrid = modifiers.testFlag(Qt::ControlModifier);
    switch (key) {
    case Qt::Key_Left:
        --toColumn;
        break;
    case Qt::Key_Right:
        ++toColumn;
        break;
    case Qt::Key_Up:
        --toRow;
        break;
    case Qt::Key_Down:
        ++toRow;
        break;
    case Qt::Key_Home:
        // The first box of the row; with Ctrl, the first of the window.
        toRow = wholeGrid ? -1 : row;
        toColumn = toRow < 0 ? 0 : -1;
        break;
    case Qt::Key_End:
        toRow = wholeGrid ? kSide - 1 : row;
        toColumn = kSide - 1;
        break;
    default:
        return;
    }
    // At an edge the box stays, its character selected all the same.
    KeyBox *box = boxAt(toRow, toColumn);
    focusAndSelect(box ? box : boxAt(row, column));
}

void KeyWindow::describeSoon()
{
    if (!m_describePending) {
        m_describePending = true;
        QTimer::singleShot(0, this, [this] {
            m_describePending = false;
            describe();
        });
    }
}

void KeyWindow::describe()
{
    const auto say = [](KeyBox *box, const QString &description) {
        // Each change is an event a screen reader works through; unchanged ones are not sent.
        if (box->accessibleDescription() != description) {
            box->setAccessibleDescription(description);
        }
    };
    // "holds" keeps a description from ever being a part of the box's name, which a screen
    // reader would drop as said already.
    for (int c = 0; c < kSide; ++c) {
        say(columnBox(c), QStringLiteral("holds ") + spoken(column(c)));
        say(rowBox(c), QStringLiteral("holds ") + spoken(row(c)));
    }
    for (int n = 0; n < kCells; ++n) {
        const CellPosition at = positionOf(n);
        say(cellBox(n), QStringLiteral("holds %1, code %2 %3")
                            .arg(spoken(cell(n)), spoken(column(at.column)), spoken(row(at.row))));
    }
}

void KeyWindow::cellTyped(int n)
{
    focusAndSelect(n < kCells - 1 ? cellBox(n + 1) : columnBox(0));
    emit keyChanged();
}

void KeyWindow::legendEdited(const LegendReport &report, KeyBox *next)
{
    emit legendChecked(report);
    if (!report.found) {
        focusAndSelect(next);
    }
    emit keyChanged();
}

void KeyWindow::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window: the grid is the key and must live on.
    emit closedByUser();
    hide();
    event->ignore();
}
