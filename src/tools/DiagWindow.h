#pragma once

#include <QWidget>

#include <functional>

class Announcer;
class KeyGrid;
class QCheckBox;
class QLineEdit;

// The Key Diagnostic window `diag`: lists what the key lacks when "Go" is clicked. Destroyed
// when closed. It reaches the key through `key`, which hands out the Key window.
class DiagWindow : public QWidget
{
    Q_OBJECT
public:
    explicit DiagWindow(std::function<const KeyGrid &()> key);

    // "Go": empties the result boxes and fills the ticked rows with what the key lacks.
    void diagnose();
    // What a screen reader is told when Go is done.
    Announcer *announcer() const { return m_announcer; }

private:
    std::function<const KeyGrid &()> m_key;
    QCheckBox *m_lowerCase;
    QCheckBox *m_upperCase;
    QCheckBox *m_punctuation;
    QCheckBox *m_digits;
    QCheckBox *m_spaceCount;
    QLineEdit *m_lowerResult;
    QLineEdit *m_upperResult;
    QLineEdit *m_punctuationResult;
    QLineEdit *m_digitsResult;
    QLineEdit *m_spaceCountResult;
    Announcer *m_announcer;
};
