#pragma once

#include "base/Messages.h"
#include "base/Random.h"
#include "key/KeyGrid.h"

#include <QStringView>

// The boxes of the Random Key Fill window. The window implements this over its check boxes, and
// every routine below asks at the moment it needs an answer, so a box changed during a
// show-process fill applies from the next read on.
class FillSettings
{
public:
    virtual ~FillSettings() = default;
    // The six class boxes.
    virtual bool lowerc() const = 0;
    virtual bool upperc() const = 0;
    virtual bool numbers() const = 0;
    virtual bool space() const = 0;
    virtual bool punct() const = 0;
    virtual bool spec() const = 0;
    // "Random Legend".
    virtual bool legend() const = 0;
};

// Plain values with the window's initial ticks.
struct FillChoices : public FillSettings {
    bool lowerc() const override { return lowerCase; }
    bool upperc() const override { return upperCase; }
    bool numbers() const override { return digits; }
    bool space() const override { return spaces; }
    bool punct() const override { return punctuation; }
    bool spec() const override { return special; }
    bool legend() const override { return randomLegend; }

    bool lowerCase = true;
    bool upperCase = true;
    bool digits = true;
    bool spaces = true;
    bool punctuation = true;
    bool special = false;
    bool randomLegend = true;
};

bool anyClassTicked(const FillSettings &settings);
bool allClassesTicked(const FillSettings &settings);

// Shown by frag on every call while all six class boxes are ticked.
inline constexpr QStringView kAllClassesWarning =
    u"It is impossible for all special characters, numbers, uppercase, and lower case characters "
    u"with spaces to fill into the given area.  You should try again with less selected, or go "
    u"back over the outputed key manually";
// Shown by the window when "Go" is clicked with no class box ticked.
inline constexpr QStringView kNoClassMessage =
    u"You must check some valid boxes for this function to work properly";

// Fills cell `pr` with one random character of the ticked classes; with no class ticked the cell
// keeps its text.
void frag(int pr, KeyGrid &key, const FillSettings &settings, Random &random, Messages &messages);

// Draws a letter or digit that no legend box holds yet and stores it in x(pr) when `xy` is 1 or
// in y(pr) when `xy` is 2; any other `xy` stores nothing.
void qt(int pr, int xy, KeyGrid &key, Random &random);

// Draws again the later cell of every pair of equal non-space cells, then, with "Random Legend"
// ticked, draws both legends anew. The caller re-sets the Input pane afterwards.
void veri(KeyGrid &key, const FillSettings &settings, Random &random, Messages &messages);
