#include "cipher/Pane.h"

#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <QtMath>

namespace {

// A place where a line may end: a space that allows a break. A no-break space does not.
bool isBreakingSpace(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80) {
        return u == u' ' || u == u'\t';
    }
    return u == QChar::LineSeparator ||
           (c.category() == QChar::Separator_Space && c.decompositionTag() != QChar::NoBreak);
}

// Whether `text` holds at least `length` characters in a row with no space to break at.
bool hasUnbrokenRun(QStringView text, qsizetype length)
{
    qsizetype run = 0;
    for (const QChar c : text) {
        if (isBreakingSpace(c)) {
            run = 0;
        } else if (++run >= length) {
            return true;
        }
    }
    return false;
}

// Wrapping at word boundaries, falling back to anywhere, searches the rest of a run for a
// boundary on every line the run fills: quadratic in the run's length. A run longer than a line
// is broken anywhere under that mode all the same, so a paragraph holding one is laid out in the
// mode that breaks anywhere, which is linear. Every other paragraph keeps word wrapping; only
// the words sharing a paragraph with such a run may be broken anywhere as well.
class PaneLayout : public QPlainTextDocumentLayout
{
public:
    explicit PaneLayout(QTextDocument *document) : QPlainTextDocumentLayout(document) {}

    QRectF blockBoundingRect(const QTextBlock &block) const override
    {
        if (!block.isValid() || block.layout()->lineCount() > 0) {
            return QPlainTextDocumentLayout::blockBoundingRect(block);
        }
        if (block == m_aboutToLayOut) {
            // The base asks for the changed paragraph's old extent and then lays it out; with no
            // lines left to measure, answering would mean laying it out twice. An empty extent
            // only makes the base repaint the whole view rather than the one paragraph.
            m_aboutToLayOut = QTextBlock();
            return QRectF();
        }
        // The base lays the block out here.
        const WrapFor wrap(const_cast<PaneLayout &>(*this), block);
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    }

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override
    {
        if (m_switchingMode) {
            return;
        }
        // A change within one paragraph that leaves the number of paragraphs as it was has the
        // base lay that paragraph out again at once; other changes only drop the layouts they
        // touch, which are remade on demand above.
        const QTextBlock first = document()->findBlock(from);
        const QTextBlock last =
            document()->findBlock(qMax(0, from + charsRemoved + charsAdded - 1));
        if (first.isValid() && first == last && document()->blockCount() == m_blockCount) {
            const WrapFor wrap(*this, first);
            m_aboutToLayOut = first;
            QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
            m_aboutToLayOut = QTextBlock();
        } else {
            QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
        }
        m_blockCount = document()->blockCount();
    }

private:
    // The base layout reads the document's wrap mode for every paragraph it lays out; this sets
    // the mode for one paragraph while it is laid out and puts the previous one back afterwards.
    // Laying out one paragraph can ask for others (the scroll range), hence the nesting.
    class WrapFor
    {
    public:
        WrapFor(PaneLayout &layout, const QTextBlock &block)
            : m_layout(layout), m_previous(layout.wrapMode())
        {
            if (m_layout.m_depth++ == 0) {
                m_layout.m_paneMode = m_previous;
            }
            m_layout.setWrapMode(m_layout.modeFor(block));
        }
        ~WrapFor()
        {
            m_layout.setWrapMode(m_previous);
            --m_layout.m_depth;
        }
        WrapFor(const WrapFor &) = delete;
        WrapFor &operator=(const WrapFor &) = delete;

    private:
        PaneLayout &m_layout;
        const QTextOption::WrapMode m_previous;
    };

    QTextOption::WrapMode modeFor(const QTextBlock &block)
    {
        if (m_paneMode != QTextOption::WrapAtWordBoundaryOrAnywhere) {
            return m_paneMode;
        }
        // Within one change the same paragraph is asked for again; its text is the same.
        if (m_depth > 1 && block == m_lastBlock) {
            return m_lastMode;
        }
        // No glyph is narrower than a pixel, so a run of as many characters as the line has
        // pixels cannot fit on one line. (The frame is as wide as the widest line laid out, at
        // least the width the view gives.)
        const qreal width = frameBoundingRect(document()->rootFrame()).width();
        const bool longRun = width > 0 && hasUnbrokenRun(block.text(), qCeil(width));
        m_lastBlock = block;
        m_lastMode = longRun ? QTextOption::WrapAnywhere : m_paneMode;
        return m_lastMode;
    }

    QTextOption::WrapMode wrapMode() const { return document()->defaultTextOption().wrapMode(); }

    // Setting the document's option asks this layout to lay the whole document out again. That
    // request is let pass: the mode only matters to the layout about to be made under it.
    void setWrapMode(QTextOption::WrapMode mode)
    {
        QTextOption option = document()->defaultTextOption();
        if (option.wrapMode() == mode) {
            return;
        }
        option.setWrapMode(mode);
        m_switchingMode = true;
        document()->setDefaultTextOption(option);
        m_switchingMode = false;
    }

    bool m_switchingMode = false;
    // The number of paragraphs the base last heard of.
    int m_blockCount = 1;
    mutable QTextBlock m_aboutToLayOut;
    int m_depth = 0;
    QTextOption::WrapMode m_paneMode = QTextOption::WrapAtWordBoundaryOrAnywhere;
    QTextBlock m_lastBlock;
    QTextOption::WrapMode m_lastMode = QTextOption::WrapAtWordBoundaryOrAnywhere;
};

} // namespace

Pane::Pane(QWidget *parent, const QColor &textColour) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("Text1"));
    auto *doc = new QTextDocument(this);
    auto *layout = new PaneLayout(doc);
    layout->setPaintDevice(viewport());
    doc->setDocumentLayout(layout);
    setDocument(doc);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::black);
    p.setColor(QPalette::Text, textColour);
    setPalette(p);
    // The panes hold long single paragraphs that are laid out again on every change. Skipping
    // the cosmetic shaping (kerning, ligatures) where a script does not need it makes that layout
    // about twice as fast; only the strategy is set, the rest of the font is inherited.
    QFont f;
    f.setStyleStrategy(QFont::PreferNoShaping);
    setFont(f);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingText) {
            emit changed();
        }
    });
}

QString Pane::text() const
{
    // toPlainText() would turn non-breaking spaces into spaces; the raw text keeps them.
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw;
}

qsizetype Pane::length() const
{
    return document()->characterCount() - 1;
}

void Pane::setText(const QString &text)
{
    // One change signal however many times the document reports the replacement.
    m_settingText = true;
    // The document's own replacement has the text laid out once; the widget's would select the
    // whole new text first, which lays a long paragraph out a second time.
    document()->setPlainText(text);
    setTextCursor(QTextCursor(document()));
    m_settingText = false;
    emit changed();
}

int Pane::caret() const
{
    return textCursor().selectionStart();
}

void Pane::setCaret(int position)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(qBound(0, position, static_cast<int>(length())));
    setTextCursor(cursor);
}
