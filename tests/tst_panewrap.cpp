#include "ProgramFixture.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace {

// One line as the pane shows it.
struct ShownLine {
    QString text;
    qreal width = 0;
    bool endsParagraph = false;
};

// The pane's lines, top to bottom, laid out the way painting asks for them.
QList<ShownLine> shownLines(Pane *pane)
{
    QList<ShownLine> lines;
    QTextDocument *doc = pane->document();
    for (QTextBlock block = doc->firstBlock(); block.isValid(); block = block.next()) {
        doc->documentLayout()->blockBoundingRect(block);
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines.append({block.text().mid(line.textStart(), line.textLength()),
                          line.naturalTextWidth(), i + 1 == layout->lineCount()});
        }
    }
    return lines;
}

// The room a line has: the viewport less the document's margins.
qreal lineRoom(Pane *pane)
{
    return pane->viewport()->width() - 2 * pane->document()->documentMargin();
}

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ');
}

// Every line fits the pane and nothing scrolls sideways.
void verifyFitsPane(Pane *pane, const QList<ShownLine> &lines)
{
    for (const ShownLine &line : lines) {
        QVERIFY2(line.width <= lineRoom(pane),
                 qPrintable(QStringLiteral("line too wide: %1").arg(line.text)));
    }
    QCOMPARE(pane->horizontalScrollBar()->maximum(), 0);
}

// Where a paragraph of words goes on to a new line, the break follows a space: no word is cut.
void verifyWordBreaks(const QList<ShownLine> &lines)
{
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].endsParagraph) {
            QVERIFY2(isSpace(lines[i].text.back()),
                     qPrintable(QStringLiteral("word cut after: %1").arg(lines[i].text)));
        }
    }
}

// `sample` repeated to `length` characters.
QString repeated(const QString &sample, qsizetype length)
{
    QString text;
    while (text.size() < length) {
        text += sample;
    }
    text.truncate(length);
    return text;
}

QString words(qsizetype length)
{
    return repeated(QStringLiteral("the quiet river runs past a garden in winter, "), length)
        .trimmed();
}

// Legend pairs typed without separators.
QString unspacedPairs(qsizetype length)
{
    return repeated(QStringLiteral("C0R1AZQ7DKE3"), length);
}

} // namespace

class TestPaneWrap : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { quietOffscreenWarnings(); }
    void ordinaryTextWrapsAtWordBoundaries();
    void runWithoutSpacesBreaksAnywhereWithinWidth();
    void runLongerThanALineAmongWords();
    void paragraphsWrapEachByItsOwnText();
    void typingIntoARunKeepsItWithinWidth();
};

void TestPaneWrap::ordinaryTextWrapsAtWordBoundaries()
{
    Program p;
    const QString text = words(5000);
    p.cipher()->setText(text);
    const QList<ShownLine> lines = shownLines(p.cipher());
    QVERIFY(lines.size() > 20);
    verifyFitsPane(p.cipher(), lines);
    verifyWordBreaks(lines);
}

void TestPaneWrap::runWithoutSpacesBreaksAnywhereWithinWidth()
{
    Program p;
    const QString run = unspacedPairs(20000);
    p.cipher()->setText(run);
    QCOMPARE(p.cipher()->text(), run);

    const QList<ShownLine> lines = shownLines(p.cipher());
    verifyFitsPane(p.cipher(), lines);
    QString shown;
    for (const ShownLine &line : lines) {
        shown += line.text;
    }
    QCOMPARE(shown, run);
    // The run fills each line it crosses, not just a few characters of it.
    const QFontMetricsF metrics(p.cipher()->font());
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const qreal withNext = metrics.horizontalAdvance(lines[i].text + lines[i + 1].text[0]);
        QVERIFY2(withNext > lineRoom(p.cipher()) - 1, qPrintable(lines[i].text));
    }
}

void TestPaneWrap::runLongerThanALineAmongWords()
{
    // A short run wider than the pane is broken anywhere; the words around it are not cut.
    Program p;
    const QString run = unspacedPairs(150);
    const QString text = words(300) + QLatin1Char(' ') + run + QLatin1Char(' ') + words(300);
    p.cipher()->setText(text);
    const QList<ShownLine> lines = shownLines(p.cipher());
    verifyFitsPane(p.cipher(), lines);
    int runLines = 0;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!isSpace(lines[i].text.back())) {
            ++runLines;
            QVERIFY2(run.contains(lines[i].text.trimmed()), qPrintable(lines[i].text));
        }
    }
    QVERIFY(runLines >= 1);
}

void TestPaneWrap::paragraphsWrapEachByItsOwnText()
{
    // A paragraph of one long run does not change how the paragraphs of words around it wrap.
    Program p;
    const QString prose = words(1500);
    const QString run = unspacedPairs(5000);
    p.plain()->setText(prose + QLatin1Char('\n') + run + QLatin1Char('\n') + prose);
    QCOMPARE(p.plain()->text(), prose + QLatin1Char('\n') + run + QLatin1Char('\n') + prose);

    const QList<ShownLine> lines = shownLines(p.plain());
    verifyFitsPane(p.plain(), lines);
    QList<ShownLine> proseLines;
    for (const ShownLine &line : lines) {
        if (!run.contains(line.text)) {
            proseLines.append(line);
        }
    }
    QVERIFY(proseLines.size() > 20);
    verifyWordBreaks(proseLines);
}

void TestPaneWrap::typingIntoARunKeepsItWithinWidth()
{
    Program p;
    const QString run = unspacedPairs(30000);
    p.cipher()->setText(run);
    p.cipher()->setCaret(static_cast<int>(run.size()));
    QTest::keyClicks(p.cipher(), QStringLiteral("C 0"));
    QCOMPARE(p.cipher()->text(), run + QStringLiteral("C 0"));
    verifyFitsPane(p.cipher(), shownLines(p.cipher()));
    // The view has followed the caret down to the run's last line.
    QVERIFY(p.cipher()->verticalScrollBar()->value() > 0);
    QVERIFY(p.cipher()->viewport()->rect().contains(p.cipher()->cursorRect()));

    // Words put in the run's place wrap at their boundaries again, shown from the top.
    p.cipher()->setText(words(3000));
    QCOMPARE(p.cipher()->caret(), 0);
    QCOMPARE(p.cipher()->verticalScrollBar()->value(), 0);
    QTest::keyClick(p.cipher(), Qt::Key_End);
    QTest::keyClick(p.cipher(), Qt::Key_A);
    const QList<ShownLine> lines = shownLines(p.cipher());
    verifyFitsPane(p.cipher(), lines);
    verifyWordBreaks(lines);
}

QTEST_MAIN(TestPaneWrap)
#include "tst_panewrap.moc"
