#pragma once

#include "tools/RandomFill.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QPushButton;

// The Random Key Fill window `randomkeywin`. Its check boxes are read whenever a routine needs
// them. Destroyed when closed; hiding keeps its state and a running fill.
// It reaches the key through `key`, which hands out the Key window when a fill runs.
class RandomFillWindow : public QWidget
{
    Q_OBJECT
public:
    RandomFillWindow(std::function<KeyGrid &()> key, Random &random, Messages &messages);

    // The ticks of the check boxes as they stand now.
    FillChoices choices() const;

    // The next cell the show-process fill draws.
    int nextCell() const { return m_nextCell; }
    QTimer *fillTimer() { return &m_fillTimer; }

    // "Go": fills the whole key at once, or starts the fill timer when Show Process is ticked.
    void startFill();
    // "Cancel": stops a show-process fill where it stands.
    void cancelFill();
    // One tick of the fill timer: fills the next cell; after the last, runs the verify doubler.
    void fillNextCell();

signals:
    // A fill finished with its refresh due: the plaintext pane is to be re-set.
    void keyFilled();
    // The window is closing (and will be destroyed).
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QCheckBox *addBox(const char *name, const QString &caption, double top, double width,
                      bool ticked, const QString &tooltip);
    // What the fill routines read the ticks through: the boxes at the moment of each read.
    CurrentFillChoices currentChoices() const;
    void fillCell(int cell);
    void verifyDoubles();

    std::function<KeyGrid &()> m_key;
    Random &m_random;
    Messages &m_messages;
    QCheckBox *m_lowerCase;
    QCheckBox *m_upperCase;
    QCheckBox *m_digits;
    QCheckBox *m_spaces;
    QCheckBox *m_punctuation;
    QCheckBox *m_special;
    QCheckBox *m_showProcess;
    QCheckBox *m_verify;
    QCheckBox *m_randomLegend;
    QPushButton *m_goButton;
    QPushButton *m_cancelButton;
    QTimer m_fillTimer;
    int m_nextCell = 0;
    // A warning box runs an event loop of its own, in which the timer can tick again; such a
    // tick is skipped, so each cell is drawn once and in order.
    bool m_inTick = false;
};
