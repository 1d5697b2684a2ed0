// The user interface of the program: the progress log and the message boxes.
// win32: the main window with its log control; posix: the console.
#pragma once

#include <string>

namespace os {

enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

// Inserts text into the progress log at its insertion point.
void AppendLog(const std::wstring& text);

// Handles at most one pending window message; does nothing off the UI thread.
void PumpMessages();

// Shows a message box without icon, owned by the main window.
Answer ShowMessage(const std::wstring& text, const std::wstring& caption, Buttons buttons);

// True once the user has asked to stop the run (the console's Ctrl+C); the window has no
// such request.
bool CancelRequestedByUser();

// Shows an OK message box, owned by the main window, with the system's default caption.
void ShowMessageDefaultCaption(const std::wstring& text);

}  // namespace os
