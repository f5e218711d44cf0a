#pragma once

// What the pane routines read and set of the main bar's state: the case items, Output To File
// and the two option buttons that say which side the user works in. The state lives in those
// controls; this only names it.
class PaneState
{
public:
    virtual ~PaneState() = default;

    // "All Upper Case" and "All Lower Case" are ticked.
    virtual bool upperCase() const = 0;
    virtual bool lowerCase() const = 0;

    // "Output To File" is ticked; a failed write unticks it.
    virtual bool outputToFile() const = 0;
    virtual void stopOutputToFile() = 0;

    // Which side is active. At start neither is: each is set by a key press in its pane.
    virtual bool plaintextSideActive() const = 0;
    virtual bool ciphertextSideActive() const = 0;
    virtual void activatePlaintextSide() = 0;
    virtual void activateCiphertextSide() = 0;
};
