#pragma once

// Names the program to Qt and to the desktop before any window exists: the application and
// organisation names (they place folders and settings), the product name in the title bar of
// message boxes, and the window icon. Each window's title stays exactly what the window sets.
void SetApplicationIdentity();
