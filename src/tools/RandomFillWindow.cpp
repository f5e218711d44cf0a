/*
 * Lets the user fill the key with random characters, at once or cell by cell in view. startFill
 * either loops over the cells itself or starts a timer whose ticks run fillNextCell until the last
 * cell or a cancel. Both ways draw through the free routines of RandomFill, which read the check
 * boxes back through currentChoices, and may end with the verify pass. m_nextCell carries the
 * position from tick to tick.
 */
#include "tools/RandomFillWindow.h"

#include "base/Messages.h"
#include "base/Twips.h"
#include "base/WindowStyle.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QPushButton>

RandomFillWindow::RandomFillWindow(std::function<KeyGrid &()> key, Random &random,
                                   Messages &messages)
    : QWidget(nullptr, WindowStyle::toolWindowFlags()), m_key(std::move(key)), m_random(random),
      m_messages(messages)
{
    setObjectName(QStringLiteral("randomkeywin"));
    setWindowTitle(QStringLiteral("Random Key Fill"));
    // The window deletes itself on close, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(Twips::toPixels(2025), Twips::toPixels(2835));

    m_lowerCase = addBox("lowerc", QStringLiteral("Lower Case"), 0, 1455, true,
                         QStringLiteral("Includes upper case letters \"a, b, c\""));
    m_upperCase = addBox("upperc", QStringLiteral("Upper Case"), 240, 1455, true,
                         QStringLiteral("Includes upper case letters \"A, B, C\""));
    m_digits = addBox("numbers", QStringLiteral("Numbers"), 480, 1455, true,
                      QStringLiteral("Includes numbers.  If you are just use text, leave this "
                                     "unchecked for more possibilities of multiple characters"));
    m_spaces = addBox("space", QStringLiteral("Spaces"), 720, 1575, true,
                      QStringLiteral("Determines if spaces have a set key. (Note: unchecking this "
                                     "will make it difficult to read)"));
    m_punctuation = addBox("punct", QStringLiteral("Punctuation Marks"), 960, 1695, true,
                           QStringLiteral("Punctuation Marks (! . , ; :)"));
    m_special =
        addBox("spec", QStringLiteral("Special Characters"), 1200, 1695, false,
               QStringLiteral("Special characters. (*, +, &, @).  This is not recommended"));
    m_showProcess = addBox("proc", QStringLiteral("Show Process"), 1440, 1695, false,
                           QStringLiteral("Allows you to see the random filling of the key"));
    m_verify = addBox("verify", QStringLiteral("Verify Doubler"), 1680, 1815, true,
                      QStringLiteral("Rechecks and tries to ensure all characters are used"));
    m_randomLegend = addBox("legend", QStringLiteral("Random Legend"), 1920, 1695, true, QString());

    m_goButton = new QPushButton(QStringLiteral("Go"), this);
    m_goButton->setObjectName(QStringLiteral("Command1"));
    m_goButton->setGeometry(Twips::toRect(360, 2280, 1095, 375));
    m_goButton->setToolTip(QStringLiteral("Begins random key fill process"));
    connect(m_goButton, &QPushButton::clicked, this, &RandomFillWindow::startFill);

    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("Command2"));
    m_cancelButton->setGeometry(Twips::toRect(360, 2640, 1095, 195));
    m_cancelButton->setToolTip(QStringLiteral("Cancels the operation"));
    // Stays hidden until the first timer tick shows it; an immediate fill never does.
    m_cancelButton->hide();
    connect(m_cancelButton, &QPushButton::clicked, this, &RandomFillWindow::cancelFill);

    m_fillTimer.setObjectName(QStringLiteral("Timer1"));
    // Milliseconds per cell, so a shown fill draws at most 50 cells a second.
    m_fillTimer.setInterval(20);
    connect(&m_fillTimer, &QTimer::timeout, this, &RandomFillWindow::fillNextCell);

    // Has to come after the last addBox call, since it finds the boxes as children of the window.
    for (QWidget *control : findChildren<QCheckBox *>()) {
        WindowStyle::fitText(control);
    }

    WindowStyle::pressOnEnter(m_goButton);
    WindowStyle::closeOnEscape(this);
    WindowStyle::showFocusFrame(this);
}

// Positions are in twips. The rows lie 240 apart and a box is 255 high, so each box overlaps the
// next by 15.
QCheckBox *RandomFillWindow::addBox(const char *name, const QString &caption, double top,
                                    double width, bool ticked, const QString &tooltip)
{
    auto *box = new QCheckBox(caption, this);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(Twips::toRect(120, top, width, 255));
    box->setChecked(ticked);
    box->setToolTip(tooltip);
    return box;
}

// Show Process and Verify Doubler are left out: they steer this window, not the drawing routines.
FillChoices RandomFillWindow::choices() const
{
    FillChoices ticks;
    ticks.lowerCase = m_lowerCase->isChecked();
    ticks.upperCase = m_upperCase->isChecked();
    ticks.digits = m_digits->isChecked();
    ticks.spaces = m_spaces->isChecked();
    ticks.punctuation = m_punctuation->isChecked();
    ticks.special = m_special->isChecked();
    ticks.randomLegend = m_randomLegend->isChecked();
    return ticks;
}

// The returned function holds `this`, so it must not be called after the window is gone.
CurrentFillChoices RandomFillWindow::currentChoices() const
{
    return [this] {
        return choices();
    };
}

// The leading :: is needed because this member hides the free function of the same name.
void RandomFillWindow::fillCell(int cell)
{
    ::fillCell(cell, m_key(), currentChoices(), m_random, m_messages);
}

// The legends are redrawn in here too, so Random Legend takes effect only with Verify Doubler
// ticked.
void RandomFillWindow::verifyDoubles()
{
    redrawRepeats(m_key(), currentChoices(), m_random, m_messages);
}

void RandomFillWindow::startFill()
{
    // Without a ticked class every fillCell call would return with its cell unchanged.
    if (!choices().anyClassTicked()) {
        m_messages.show(kNoClassMessage.toString());
        return;
    }
    if (!m_showProcess->isChecked()) {
        for (int cell = 0; cell < KeyGrid::kCells; ++cell) {
            fillCell(cell);
        }
        if (m_verify->isChecked()) {
            verifyDoubles();
        }
        emit keyFilled();
    }
    if (m_showProcess->isChecked()) {
        m_nextCell = 0;
        m_fillTimer.start();
    }
}

// Cells already drawn keep their new text, and no verify pass follows. The next Go starts again at
// cell 0.
void RandomFillWindow::cancelFill()
{
    m_fillTimer.stop();
    m_cancelButton->hide();
}

void RandomFillWindow::fillNextCell()
{
    // Returns before m_nextCell moves, so a skipped tick loses no cell.
    if (m_inTick) {
        return;
    }
    m_inTick = true;
    m_cancelButton->show();
    fillCell(m_nextCell);
    ++m_nextCell;
    if (m_nextCell > KeyGrid::kCells - 1) {
        // Stopped before the verify pass, or a later tick would ask for a cell past the end of the
        // key.
        m_fillTimer.stop();
        m_cancelButton->hide();
        if (m_verify->isChecked()) {
            verifyDoubles();
            emit keyFilled();
        }
    }
    // Cleared only after the verify pass, whose redraws can open warnings as well.
    m_inTick = false;
}

void RandomFillWindow::closeEvent(QCloseEvent *event)
{
    // Deletion follows the close event, so no tick may start another cell in between. Receivers of
    // closed() still find the window alive.
    m_fillTimer.stop();
    emit closed();
    event->accept();
}
