#pragma once
// The real message box and question windows, for the program's boxes and
// questions (platform/PlatformServices.h).

class PlatformServices;

// Makes every box and question of services from now on a window:
// application-modal with no owner, so a click on one of the program's windows
// cannot bury it and it goes over a modal window that runs at the same time.
void UseMessageBoxWindows(PlatformServices& services);
