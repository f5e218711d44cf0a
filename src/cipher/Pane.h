#pragma once

#include <QPlainTextEdit>

// A text pane: a multi-line box that wraps at word boundaries and has no scroll bars; a run of
// characters too long for a line is broken anywhere, in time linear in the text however few
// spaces it holds. Its change signal fires once, synchronously, for every change of its text, by
// the user or the program.
class Pane : public QPlainTextEdit
{
    Q_OBJECT
public:
    Pane(QWidget *parent, const QColor &textColour);

    // The text exactly as held, line breaks as "\n".
    QString text() const;
    qsizetype length() const;
    // Replaces the whole text; the caret goes to the start.
    void setText(const QString &text);

    int caret() const;
    void setCaret(int position);

signals:
    void changed();

private:
    bool m_settingText = false;
};
