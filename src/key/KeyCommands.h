#pragma once

class QString;
class Windows;

// File > New, Save and Load, and the tick of the default-key timer.
void New_Click(Windows &windows);
void Save_Click(Windows &windows);
void Load_Click(Windows &windows);
void defaultKeyTick(Windows &windows);

// True when the path names an existing file or folder.
bool FileExists(const QString &sFileName);
