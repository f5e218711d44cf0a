#include "cipher/Pane.h"

#include <QTextBlock>
#include <QTextCursor>

Pane::Pane(QWidget *parent, const QColor &textColour) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("Text1"));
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
    setPlainText(text);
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
