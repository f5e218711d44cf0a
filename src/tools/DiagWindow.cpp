#include "tools/DiagWindow.h"

#include "base/Twips.h"
#include "base/WindowStyle.h"
#include "key/KeyGrid.h"
#include "tools/Diagnostic.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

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

QLineEdit *resultBox(QWidget *parent, const char *name, double left, double top, double width)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(Twips::toRect(left, top, width, 285));
    box->setEnabled(false);
    // Disabled only so nobody types into it: the result stays as readable as any text.
    QPalette p = box->palette();
    p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::Text));
    box->setPalette(p);
    return box;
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
    m_lowerResult = resultBox(frame, "lower", 1320, 240, 2775);
    m_upperCase = checkBox(frame, "upperc", QStringLiteral("Uppercase"), 600, 1095);
    m_upperResult = resultBox(frame, "upper", 1320, 600, 2775);
    m_spaceCount = checkBox(frame, "spacecount", QStringLiteral("Space Count"), 1680, 1335);
    m_spaceCountResult = resultBox(frame, "numspaces", 1560, 1680, 375);
    // These two rows stand on the window, over the frame.
    m_punctuation = checkBox(this, "punctuation", QStringLiteral("Punctuation"), 960, 1215);
    m_punctuationResult = resultBox(this, "punct", 1320, 960, 2775);
    m_digits = checkBox(this, "numc", QStringLiteral("Numbers"), 1320, 1215);
    m_digitsResult = resultBox(this, "numm", 1320, 1320, 2775);

    auto *goButton = new QPushButton(QStringLiteral("Go"), this);
    goButton->setObjectName(QStringLiteral("Command1"));
    goButton->setGeometry(Twips::toRect(1800, 2160, 735, 375));
    connect(goButton, &QPushButton::clicked, this, &DiagWindow::diagnose);
}

void DiagWindow::diagnose()
{
    m_lowerResult->setText(QString());
    m_upperResult->setText(QString());
    m_spaceCountResult->setText(QString());
    m_punctuationResult->setText(QString());
    m_digitsResult->setText(QString());
    DiagnosticRows rows;
    rows.lower = m_lowerCase->isChecked();
    rows.upper = m_upperCase->isChecked();
    rows.spaceCount = m_spaceCount->isChecked();
    rows.punctuation = m_punctuation->isChecked();
    rows.numbers = m_digits->isChecked();
    const DiagnosticResult result = runDiagnostic(m_key(), rows);
    m_lowerResult->setText(result.lower);
    m_upperResult->setText(result.upper);
    m_spaceCountResult->setText(result.spaceCount);
    m_punctuationResult->setText(result.punctuation);
    m_digitsResult->setText(result.digits);
}
