#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class Windows;

// The Key Diagnostic window `diag`: lists what the key lacks when "Go" is clicked. Destroyed
// when closed.
class DiagWindow : public QWidget
{
    Q_OBJECT
public:
    explicit DiagWindow(Windows &windows);

    void Command1_Click();

private:
    Windows &m_windows;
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
