#include "tools/DiagWindow.h"

#include "base/Announcer.h"
#include "base/Twips.h"
#include "base/WindowStyle.h"
#include "key/KeyGrid.h"
#include "tools/Diagnostic.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <iterator>

namespace {

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption, double top,
                    double width)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(Twips::toRect(120, top, width, 255));
    box->setChecked(true);
    return box;
}

QLineEdit *resultBox(QWidget *parent, const char *name, const QString &spokenName, double left,
                     double top, double width)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(spokenName);
    box->setGeometry(Twips::toRect(left, top, width, 285));
    // Nobody types into it, yet Tab reaches it and a screen reader reads it like any field.
    box->setReadOnly(true);
    return box;
}

// One row of the result as a screen reader should say it: missing characters one by one, so
// that "on" is not read as a word; the space count as the number it is.
QString spokenResult(const QLineEdit *box, const QCheckBox *ticked, bool isCount = false)
{
    QString said;
    if (!ticked->isChecked()) {
        said = QStringLiteral("not checked");
    } else if (isCount) {
        said = box->text();
    } else if (box->text().isEmpty()) {
        said = QStringLiteral("none");
    } else {
        QStringList characters;
        for (const QChar c : box->text()) {
            characters << QString(c);
        }
        said = characters.join(QLatin1Char(' '));
    }
    return said;
}

QString spokenRow(const QLineEdit *box, const QCheckBox *ticked, bool isCount = false)
{
    return box->accessibleName() + QStringLiteral(": ") + spokenResult(box, ticked, isCount) +
           QLatin1Char('.');
}

} // namespace

DiagWindow::DiagWindow(std::function<const KeyGrid &()> key)
    : QWidget(nullptr, WindowStyle::toolWindowFlags()), m_key(std::move(key))
{
    setObjectName(QStringLiteral("diag"));
    setWindowTitle(QStringLiteral("Key Diagnostic"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(Twips::toPixels(4320), Twips::toPixels(2610));

    // The frame lies at the window's origin, so its children and the window's share places.
    auto *frame = new QGroupBox(QStringLiteral("Check For Missing "), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(Twips::toRect(0, 0, 4335, 2055));
    m_lowerCase = checkBox(frame, "lowerc", QStringLiteral("Lowercase"), 240, 1095);
    m_lowerResult =
        resultBox(frame, "lower", QStringLiteral("Missing lower-case letters"), 1320, 240, 2775);
    m_upperCase = checkBox(frame, "upperc", QStringLiteral("Uppercase"), 600, 1095);
    m_upperResult =
        resultBox(frame, "upper", QStringLiteral("Missing upper-case letters"), 1320, 600, 2775);
    m_spaceCount = checkBox(frame, "spacecount", QStringLiteral("Space Count"), 1680, 1335);
    m_spaceCountResult =
        resultBox(frame, "numspaces", QStringLiteral("Cells holding a space"), 1560, 1680, 375);
    // These two rows stand on the window, over the frame.
    m_punctuation = checkBox(this, "punctuation", QStringLiteral("Punctuation"), 960, 1215);
    m_punctuationResult =
        resultBox(this, "punct", QStringLiteral("Missing punctuation marks"), 1320, 960, 2775);
    m_digits = checkBox(this, "numc", QStringLiteral("Numbers"), 1320, 1215);
    m_digitsResult = resultBox(this, "numm", QStringLiteral("Missing digits"), 1320, 1320, 2775);

    auto *goButton = new QPushButton(QStringLiteral("Go"), this);
    goButton->setObjectName(QStringLiteral("Command1"));
    goButton->setGeometry(Twips::toRect(1800, 2160, 735, 375));
    connect(goButton, &QPushButton::clicked, this, &DiagWindow::diagnose);
    m_announcer = new Announcer(this);

    // Tab follows the rows as they lie on the screen, each box after its result, Go last.
    QWidget *order[] = {m_lowerCase,   m_lowerResult,       m_upperCase, m_upperResult,
                        m_punctuation, m_punctuationResult, m_digits,    m_digitsResult,
                        m_spaceCount,  m_spaceCountResult,  goButton};
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        setTabOrder(order[i], order[i + 1]);
    }

    for (QWidget *control : findChildren<QCheckBox *>()) {
        WindowStyle::fitText(control);
    }

    WindowStyle::pressOnEnter(goButton);
    WindowStyle::closeOnEscape(this);
    WindowStyle::showFocusFrame(this);
}

void DiagWindow::diagnose()
{
    // The rows as they lie on the screen: result box, its tick, where the run reads the tick and
    // leaves the result.
    struct Row {
        QLineEdit *box;
        QCheckBox *ticked;
        bool DiagnosticRows::*asked;
        QString DiagnosticResult::*found;
        bool isCount;
    };
    const Row table[] = {
        {m_lowerResult, m_lowerCase, &DiagnosticRows::lower, &DiagnosticResult::lower, false},
        {m_upperResult, m_upperCase, &DiagnosticRows::upper, &DiagnosticResult::upper, false},
        {m_punctuationResult, m_punctuation, &DiagnosticRows::punctuation,
         &DiagnosticResult::punctuation, false},
        {m_digitsResult, m_digits, &DiagnosticRows::numbers, &DiagnosticResult::digits, false},
        {m_spaceCountResult, m_spaceCount, &DiagnosticRows::spaceCount,
         &DiagnosticResult::spaceCount, true},
    };
    DiagnosticRows rows;
    for (const Row &row : table) {
        row.box->setText(QString());
        rows.*row.asked = row.ticked->isChecked();
    }
    const DiagnosticResult result = runDiagnostic(m_key(), rows);
    for (const Row &row : table) {
        row.box->setText(result.*row.found);
    }
    // Each box reads its characters one by one, and the whole result is said when Go is done,
    // while the focus stays on Go.
    QStringList said;
    for (const Row &row : table) {
        row.box->setAccessibleDescription(QStringLiteral("result: ") +
                                          spokenResult(row.box, row.ticked, row.isCount));
        said << spokenRow(row.box, row.ticked, row.isCount);
    }
    m_announcer->announce(said.join(QLatin1Char(' ')));
}
