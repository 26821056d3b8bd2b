#pragma once

class WindowFactoryRegistry;

// The four statistics windows, as tabbed children of the main window.
void RegisterReportsWindows(WindowFactoryRegistry &registry);
