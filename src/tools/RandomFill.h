#pragma once

#include "base/Messages.h"
#include "base/Random.h"
#include "key/KeyGrid.h"

#include <QStringView>

#include <functional>

// The ticks of the Random Key Fill window's boxes, as plain values; the window's initial ones by
// default.
struct FillChoices {
    // The six class boxes.
    bool lowerCase = true;
    bool upperCase = true;
    bool digits = true;
    bool spaces = true;
    bool punctuation = true;
    bool special = false;
    // "Random Legend".
    bool randomLegend = true;

    bool anyClassTicked() const
    {
        return lowerCase || upperCase || digits || spaces || punctuation || special;
    }
    bool allClassesTicked() const
    {
        return lowerCase && upperCase && digits && spaces && punctuation && special;
    }
};

// The ticks as they stand now. The window hands out a reading of its check boxes, and the
// routines below call it each time they need an answer, so a box changed during a fill (a
// show-process fill, or a warning's own event loop) applies from the next read on.
using CurrentFillChoices = std::function<FillChoices()>;

// Shown by fillCell on every call while all six class boxes are ticked.
inline constexpr QStringView kAllClassesWarning =
    u"It is impossible for all special characters, numbers, uppercase, and lower case characters "
    u"with spaces to fill into the given area.  You should try again with less selected, or go "
    u"back over the outputed key manually";
// Shown by the window when "Go" is clicked with no class box ticked.
inline constexpr QStringView kNoClassMessage =
    u"You must check some valid boxes for this function to work properly";

// Fills `cell` with one random character of the ticked classes; with no class ticked the cell
// keeps its text.
void fillCell(int cell, KeyGrid &key, const CurrentFillChoices &choices, Random &random,
              Messages &messages);

enum class Legend { Column, Row };

// Draws a letter or digit that no legend box holds yet and stores it in box `i` of `legend`.
void drawLegendCharacter(Legend legend, int i, KeyGrid &key, Random &random);

// Draws again the later cell of every pair of equal non-space cells, then, with "Random Legend"
// ticked, draws both legends anew. The caller re-sets the Input pane afterwards.
void redrawRepeats(KeyGrid &key, const CurrentFillChoices &choices, Random &random,
                   Messages &messages);
