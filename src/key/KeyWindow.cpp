#include "key/KeyWindow.h"

#include "base/Ansi.h"
#include "base/Twips.h"
#include "base/WindowStyle.h"

#include <QCloseEvent>
#include <QKeyEvent>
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
    setFont(f);
}

void KeyBox::setKeyText(const QString &text)
{
    m_settingText = true;
    setText(text);
    m_settingText = false;
}

void KeyBox::keyPressEvent(QKeyEvent *event)
{
    m_pressedHere.insert(event->key());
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
    if (m_pressedHere.remove(event->key())) {
        emit keyReleased();
    }
}

void KeyBox::focusOutEvent(QFocusEvent *event)
{
    m_pressedHere.clear();
    QLineEdit::focusOutEvent(event);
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

    const QColor boxBackground = palette().color(QPalette::Shadow);
    auto makeBox = [&](const QString &name, const QColor &textColour, double left, double top) {
        auto *box = new KeyBox(this);
        box->setObjectName(name);
        QPalette p = box->palette();
        p.setColor(QPalette::Base, boxBackground);
        p.setColor(QPalette::Text, textColour);
        box->setPalette(p);
        box->move(Twips::toPixels(left), Twips::toPixels(top));
        return box;
    };
    // Created in tab order: x, then y, then a.
    for (int c = 0; c < kSide; ++c) {
        m_x[static_cast<size_t>(c)] =
            makeBox(QStringLiteral("x(%1)").arg(c), kGreen, 240 + 240 * c, 0);
    }
    for (int r = 0; r < kSide; ++r) {
        m_y[static_cast<size_t>(r)] =
            makeBox(QStringLiteral("y(%1)").arg(r), kGreen, 0, 240 + 240 * r);
    }
    for (int n = 0; n < kCells; ++n) {
        m_a[static_cast<size_t>(n)] = makeBox(QStringLiteral("a(%1)").arg(n), kRed,
                                              240 + 240 * (n % kSide), 240 + 240 * (n / kSide));
    }
    // Boxes overlap by design; the later (lower, righter) box is drawn over the earlier one.

    copyKey(defaultKey(), *this);

    // Each box is named in its tip; the registry arms the default-key timer once the window exists.
    for (int c = 0; c < kSide; ++c) {
        m_y[static_cast<size_t>(c)]->setToolTip(QStringLiteral("y%1").arg(c + 1));
        m_x[static_cast<size_t>(c)]->setToolTip(QStringLiteral("x%1").arg(c + 1));
    }
    for (int n = 0; n < kCells; ++n) {
        m_a[static_cast<size_t>(n)]->setToolTip(
            QStringLiteral("(%1) x%2 y%3").arg(n + 1).arg(n % kSide + 1).arg(n / kSide + 1));
    }

    for (int n = 0; n < kCells; ++n) {
        connect(m_a[static_cast<size_t>(n)], &KeyBox::characterTyped, this,
                [this, n] { cellTyped(n); });
    }
    for (int k = 0; k < kSide; ++k) {
        // Both legends can be typed in one run: x(10) passes to y(0), y(10) to the first cell.
        KeyBox *nextColumn = k < kSide - 1 ? m_x[static_cast<size_t>(k + 1)] : m_y[0];
        KeyBox *nextRow = k < kSide - 1 ? m_y[static_cast<size_t>(k + 1)] : m_a[0];
        connect(m_x[static_cast<size_t>(k)], &KeyBox::keyReleased, this,
                [this, k, nextColumn] { legendEdited(checkColumnLegend(*this, k), nextColumn); });
        connect(m_y[static_cast<size_t>(k)], &KeyBox::keyReleased, this,
                [this, k, nextRow] { legendEdited(checkRowLegend(*this, k), nextRow); });
    }
}

void KeyWindow::focusAndSelect(KeyBox *box)
{
    box->setFocus(Qt::OtherFocusReason);
    box->setSelection(0, 1);
}

void KeyWindow::cellTyped(int n)
{
    focusAndSelect(n < kCells - 1 ? m_a[static_cast<size_t>(n + 1)] : m_x[0]);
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
