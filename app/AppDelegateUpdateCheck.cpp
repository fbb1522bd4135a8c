// Update check. Called with no sender when the splash ends, and with the control that asked
// for it otherwise. Hook for the update checker of the support library: a no-op until then.
#include "Qavo_Video_Repair_AppDelegate.h"

void Qavo_Video_Repair_AppDelegate::checkForUpdateClicked(QObject*) {}
