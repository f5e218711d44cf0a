#pragma once

class QWidget;

// Keeps a screen reader from being flooded when the program changes many boxes at once.
namespace QuietText {

// `box` tells a screen reader nothing of its text (changes, caret, selection) while it is
// without the focus; the box that has the focus speaks as before. A screen reader follows only
// the focused box's text and reads a box's text anew when the focus comes to it, but works
// through every event it is sent: the 143 boxes of the key set at once (New, Load, a fill)
// sent some 500, which kept Orca busy long enough to fall silent for the rest of the session.
// Name, description and state changes still go out, as a screen reader keeps those.
void whileUnfocused(QWidget *box);

} // namespace QuietText
