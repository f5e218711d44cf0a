#pragma once

#include <QWidget>

#include <functional>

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

private:
    std::function<const KeyGrid &()> m_key;
    QCheckBox *m_lowerc;
    QCheckBox *m_upperc;
    QCheckBox *m_punctuation;
    QCheckBox *m_numc;
    QCheckBox *m_spacecount;
    QLineEdit *m_lower;
    QLineEdit *m_upper;
    QLineEdit *m_punct;
    QLineEdit *m_numm;
    QLineEdit *m_numspaces;
};
