#pragma once
// The real message box window, for the program's boxes and questions
// (platform/MessageBox.h).

// Makes every box from now on a window: application-modal with no owner, so
// a click on one of the program's windows cannot bury it and it goes over a
// modal window that runs at the same time.
void UseMessageBoxWindows();
