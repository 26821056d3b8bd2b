#pragma once

// Lets the frameless dialogs show the rights notice through the program's message boxes.
void InstallDialogHooks();
