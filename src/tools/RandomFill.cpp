#include "RandomFill.h"

#include "base/Ansi.h"

namespace {

const QString kSpace = QStringLiteral(" ");

// Class numbers as the class draw yields them.
enum CharClass { Lower = 1, Upper, Digit, Space, Punctuation, Special };

// The box of each class, in class order.
constexpr bool FillChoices::*kClassBoxes[] = {
    &FillChoices::lowerCase, &FillChoices::upperCase,   &FillChoices::digits,
    &FillChoices::spaces,    &FillChoices::punctuation, &FillChoices::special};

bool classTicked(const FillChoices &ticks, int charClass)
{
    return charClass >= Lower && charClass <= Special && ticks.*kClassBoxes[charClass - Lower];
}

// Codes of the punctuation marks, indexed by the draw 1..10.
constexpr unsigned char kPunctuation[10] = {33, 34, 39, 40, 41, 44, 46, 58, 59, 63};

QString fromCode(int code)
{
    return QString(Ansi::decodeByte(static_cast<unsigned char>(code)));
}

} // namespace

void fillCell(int cell, KeyGrid &key, const CurrentFillChoices &choices, Random &random,
              Messages &messages)
{
    if (!choices().anyClassTicked()) {
        return;
    }
    if (choices().allClassesTicked()) {
        messages.show(kAllClassesWarning.toString());
    }
    // Fresh entropy for every cell, so no cell follows from the ones drawn before it.
    random.reseed();

    int code = 0;
    for (;;) {
        const int charClass = random.draw(6, 1);
        if (!classTicked(choices(), charClass)) {
            // The boxes may have been cleared while the warning was open; then no class can
            // ever be drawn and the cell keeps its text.
            if (!choices().anyClassTicked()) {
                return;
            }
            continue;
        }
        if (charClass == Lower) {
            code = random.draw(26, 97);
        } else if (charClass == Upper) {
            code = random.draw(26, 65);
        } else if (charClass == Digit) {
            code = random.draw(10, 48);
        } else if (charClass == Space) {
            // A space wins only 1 in 45 of its attempts, so it stays rare among the others.
            if (random.draw(45, 1) != 1) {
                continue;
            }
            code = 32;
        } else if (charClass == Punctuation) {
            code = kPunctuation[random.draw(10, 1) - 1];
        } else {
            code = random.draw(64, 191);
        }
        break;
    }
    key.setCell(cell, fromCode(code));
}

void drawLegendCharacter(Legend legend, int i, KeyGrid &key, Random &random)
{
    QString character;
    bool taken = true;
    while (taken) {
        // Every attempt reseeds, retries included.
        random.reseed();
        const int charClass = random.draw(3, 1);
        int code = 0;
        if (charClass == 1) {
            code = random.draw(26, 97);
        } else if (charClass == 2) {
            code = random.draw(26, 65);
        } else {
            code = random.draw(10, 48);
        }
        character = fromCode(code);

        taken = false;
        for (int m = 0; m < KeyGrid::kSide && !taken; ++m) {
            taken = key.column(m) == character || key.row(m) == character;
        }
    }
    if (legend == Legend::Column) {
        key.setColumn(i, character);
    } else {
        key.setRow(i, character);
    }
}

void redrawRepeats(KeyGrid &key, const CurrentFillChoices &choices, Random &random,
                   Messages &messages)
{
    constexpr int last = KeyGrid::kCells - 1;
    bool stopped = false;
    for (int i = 0; i <= last && !stopped; ++i) {
        const QString s = key.cell(i);
        if (s == kSpace) {
            continue;
        }
        int j = i + 1;
        while (j <= last) {
            if (key.cell(j) != s) {
                ++j;
                continue;
            }
            // With no class ticked fillCell cannot change cell j, and the test above would never
            // let it go; end the pass and let the legends follow as usual.
            if (!choices().anyClassTicked()) {
                stopped = true;
                break;
            }
            fillCell(j, key, choices, random, messages);
            for (int k = 0; k <= last; ++k) {
                if (k == j) {
                    continue;
                }
                const QString t = key.cell(j);
                if (key.cell(k) == t && t != kSpace) {
                    fillCell(j, key, choices, random, messages);
                }
            }
        }
    }

    if (choices().randomLegend) {
        for (int m = 0; m < KeyGrid::kSide; ++m) {
            key.setColumn(m, QString());
            key.setRow(m, QString());
        }
        for (int m = 0; m < KeyGrid::kSide; ++m) {
            drawLegendCharacter(Legend::Column, m, key, random);
        }
        for (int m = 0; m < KeyGrid::kSide; ++m) {
            drawLegendCharacter(Legend::Row, m, key, random);
        }
    }
    // The plaintext pane is re-set (refreshPlaintextPane) once this returns.
}
